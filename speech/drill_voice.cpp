// SPDX-FileCopyrightText: The Nivordo developers
// SPDX-License-Identifier: MIT
#include "speech/drill_voice.h"

#include "speech/spoken_text.h"

namespace nivordo {

// Keeps one speaker, made on first need, and decides what reaches it. A shown card or a tried text
// first cuts the running speech, then goes through speak(), which drops it when it is empty, a
// part of speech is missing or no voice fits. State changes come back through the speaker's
// callback: a missing part is told once, then the listener is called. speak() and speakerChanged()
// use the speaker unchecked, so prepare() must have run before them.
std::optional<Text> missingText(SpeakerState state)
{
    switch (state) {
    case SpeakerState::EngineMissing:
        return Text::SpeechEngineMissing;
    case SpeakerState::ServiceMissing:
        return Text::SpeechServiceMissing;
    case SpeakerState::AudioMissing:
        return Text::SpeechAudioMissing;
    case SpeakerState::Starting:
    case SpeakerState::Ready:
        break;
    }
    return std::nullopt;
}

DrillVoice::DrillVoice(SpeakerFactory makeSpeaker, std::function<void(const SpeechProblem&)> tell)
    : makeSpeaker_(std::move(makeSpeaker)), tell_(std::move(tell))
{}

void DrillVoice::setOn(bool on)
{
    on_ = on;
    if (!on) {
        silence();
        return;
    }
    prepare();
    // speaksCards() can change with on_ alone, without a report from the speaker, so the listener
    // is called here too.
    speakerChanged();
}

void DrillVoice::prepare()
{
    if (speaker_)
        return;
    speaker_ = makeSpeaker_();
    speaker_->changed = [this] { speakerChanged(); };
}

const std::string& DrillVoice::languageOf(bool question, bool reversed) const
{
    // A question in a reversed drill gives true != true, so the right language; its answer gives
    // false != true, so the left.
    return question != reversed ? languages_.left : languages_.right;
}

void DrillVoice::showCard(bool question, bool reversed, std::string_view shown)
{
    if (!on_)
        return;
    // Cut apart from speak(), so that a card with nothing to speak still ends the one before.
    silence();
    speak(spokenText(shown), languageOf(question, reversed));
}

void DrillVoice::tryVoice(std::string_view text, const std::string& language)
{
    prepare();
    silence();
    if (const std::optional<Text> missing = missingText(speaker_->state()))
        tellOnce({*missing, {}});
    speak(text, language);
}

void DrillVoice::speak(std::string_view text, const std::string& language)
{
    if (text.empty() || missingText(speaker_->state()))
        return;
    if (!hasVoice(language)) {
        tellOnce({Text::SpeechVoiceMissing, language});
        return;
    }
    speaker_->say(std::string(text), language);
}

void DrillVoice::silence()
{
    if (speaker_)
        speaker_->stop();
}

bool DrillVoice::speaksCards() const
{
    return on_ && speaker_ && !missingText(speaker_->state());
}

void DrillVoice::speakerChanged()
{
    if (const std::optional<Text> missing = missingText(speaker_->state()))
        tellOnce({*missing, {}});
    if (changed)
        changed();
}

void DrillVoice::tellOnce(const SpeechProblem& problem)
{
    // insert() tells whether the pair is new: a second missing voice for "de" stays quiet, a first
    // one for "el" is told.
    if (told_.insert({problem.text, problem.language}).second && tell_)
        tell_(problem);
}

bool DrillVoice::hasVoice(const std::string& language) const
{
    // While the service is still starting its voices are not known: the card is handed on,
    // and spoken once it is ready.
    if (speaker_->state() == SpeakerState::Starting)
        return true;
    return speaker_->hasVoiceFor(language);
}

} // namespace nivordo
