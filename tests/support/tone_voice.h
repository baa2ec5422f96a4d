// SPDX-FileCopyrightText: The Nivordo developers
// SPDX-License-Identifier: MIT
#pragma once

#include "lesson/voice.h"

#include <atomic>
#include <cstdint>
#include <memory>

namespace nivordo::test {

/// A stand-in voice: each utterance is a tone of `perCharacter` samples for each byte of its
/// text, at 8000 Hz, none of its samples silent, so that a test knows where each one starts
/// and ends to the sample. It counts the utterances it was asked for.
struct ToneVoice {
    static constexpr int kRate = 8000;
    static constexpr std::int16_t kLevel = 8000;

    std::int64_t perCharacter = 1000;
    std::shared_ptr<std::atomic<int>> said = std::make_shared<std::atomic<int>>(0);

    std::int64_t lengthOf(const std::string& text) const
    {
        return std::int64_t(text.size()) * perCharacter;
    }

    Voice voice() const
    {
        return {kRate, [*this](const Utterance& utterance, const Cancelled&) {
                    ++*said;
                    Samples tone(std::size_t(lengthOf(utterance.text)));
                    for (std::size_t i = 0; i < tone.size(); ++i)
                        tone[i] = (i / 8) % 2 ? kLevel : -kLevel;
                    return tone;
                }};
    }
};

} // namespace nivordo::test
