// SPDX-FileCopyrightText: The Nivordo developers
// SPDX-License-Identifier: MIT
#include "speech/speech_engine.h"

#include <QLibrary>
#include <QString>

#include <memory>

namespace nivordo {

namespace {

// Stands in for the engine when it cannot be loaded: says nothing, and tells why.
class EngineMissing final : public Speaker {
public:
    void say(const std::string&, const std::string&) override {}
    void stop() override {}
    SpeakerState state() const override { return SpeakerState::EngineMissing; }
    std::vector<std::string> voiceLanguages() const override { return {}; }
};

} // namespace

SpeakerFactory engineSpeakers(std::string programFolder)
{
    return [folder = std::move(programFolder)]() -> std::unique_ptr<Speaker> {
        using Make = Speaker* (*)();
        QLibrary module(QString::fromStdString(folder + "/" + kSpeechModule));
        if (const auto make = reinterpret_cast<Make>(module.resolve("nivordoMakeSpeaker")))
            return std::unique_ptr<Speaker>(make());
        return std::make_unique<EngineMissing>();
    };
}

} // namespace nivordo
