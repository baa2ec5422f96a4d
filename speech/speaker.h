// SPDX-FileCopyrightText: The Nivordo developers
// SPDX-License-Identifier: MIT
#pragma once

// The one seam between the drill and a speech engine: the program's is made of Qt's
// TextToSpeech when Speak is first on (speech/speech_engine.h), a test's records what it is
// asked and when.

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace nivordo {

/// Whether a speaker can speak, and what is missing when it cannot.
enum class SpeakerState {
    Starting,       // still connecting to the speech service
    Ready,          // speaks
    EngineMissing,  // no Qt speech engine for speech-dispatcher
    ServiceMissing, // no speech service, or one that does not answer in time
    AudioMissing,   // the service cannot play: no sound device
};

/// A voice that speaks one utterance at a time. Nothing here waits: say() and stop() return at
/// once, and the speaker tells through `changed` when its state has settled.
class Speaker {
public:
    virtual ~Speaker() = default;

    /// Speaks `text` (UTF-8) in `language` (an ISO 639-1 code such as "de"), at once.
    virtual void say(const std::string& text, const std::string& language) = 0;
    /// Ends what is being spoken, if anything.
    virtual void stop() = 0;
    /// Ready, still starting, or why not.
    virtual SpeakerState state() const = 0;
    /// The languages the service has a voice for, as ISO 639-1 codes; known once Ready.
    virtual std::vector<std::string> voiceLanguages() const = 0;

    /// Whether voiceLanguages() has `language`.
    bool hasVoiceFor(const std::string& language) const
    {
        const std::vector<std::string> voices = voiceLanguages();
        return std::find(voices.begin(), voices.end(), language) != voices.end();
    }

    /// Called, on the window's thread, whenever state() has changed.
    std::function<void()> changed;
};

/// Makes the speaker when speech is first needed.
using SpeakerFactory = std::function<std::unique_ptr<Speaker>()>;

} // namespace nivordo
