// SPDX-FileCopyrightText: The Nivordo developers
// SPDX-License-Identifier: MIT
#pragma once

#include "speech/speaker.h"

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace nivordo::test {

/// A stand-in for the speech engine: records what it is asked and when, on a clock the test
/// gives, and is in the state and has the voices the test sets.
class RecordingSpeaker final : public Speaker {
public:
    struct Call {
        std::string what; // "say" or "stop"
        std::string text;
        std::string language;
        std::chrono::milliseconds at{};
        bool operator==(const Call&) const = default;
    };

    /// What the speaker was asked, shared with the test after the window owns the speaker.
    struct Record {
        std::vector<Call> calls;
        SpeakerState state = SpeakerState::Ready;
        std::vector<std::string> voices{"en", "de", "ru", "fr", "es"};
        std::function<std::chrono::milliseconds()> clock = [] {
            return std::chrono::milliseconds{};
        };
        RecordingSpeaker* speaker = nullptr; // the one made last, while it lives
        int made = 0;

        /// Only what was said, as "language:text".
        std::vector<std::string> said() const
        {
            std::vector<std::string> texts;
            for (const Call& call : calls)
                if (call.what == "say")
                    texts.push_back(call.language + ":" + call.text);
            return texts;
        }
        /// Changes the state and tells the owner, as an engine that settles does.
        void settle(SpeakerState now)
        {
            state = now;
            if (speaker && speaker->changed)
                speaker->changed();
        }
    };

    explicit RecordingSpeaker(std::shared_ptr<Record> record) : record_(std::move(record))
    {
        record_->speaker = this;
    }
    ~RecordingSpeaker() override { record_->speaker = nullptr; }

    /// A factory whose speakers record into `record`.
    static SpeakerFactory factory(std::shared_ptr<Record> record)
    {
        return [record] {
            ++record->made;
            return std::make_unique<RecordingSpeaker>(record);
        };
    }

    void say(const std::string& text, const std::string& language) override
    {
        record_->calls.push_back({"say", text, language, record_->clock()});
    }
    void stop() override { record_->calls.push_back({"stop", {}, {}, record_->clock()}); }
    SpeakerState state() const override { return record_->state; }
    std::vector<std::string> voiceLanguages() const override { return record_->voices; }

private:
    std::shared_ptr<Record> record_;
};

} // namespace nivordo::test
