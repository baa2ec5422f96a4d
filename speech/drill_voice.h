// SPDX-FileCopyrightText: The Nivordo developers
// SPDX-License-Identifier: MIT
#pragma once

#include "lang/texts.h"
#include "speech/side_languages.h"
#include "speech/speaker.h"

#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>

namespace nivordo {

/// What the drill's voice tells the user once: a part of speech that is missing (with the
/// package that gives it in its text), or a language without a voice (`language`, its ISO code).
struct SpeechProblem {
    Text text;
    std::string language;
    bool operator==(const SpeechProblem&) const = default;
};

/// The drill's voice: speaks each card as it is shown, in its side's language, while Speak is
/// on. It never waits and never moves a tick: the speaker is asked and returns at once. Each
/// card cuts what is still spoken of the one before, and silence() cuts it at Stop, Delete's
/// question, Load and the close. The speaker is made only when Speak is first on.
class DrillVoice {
public:
    /// `makeSpeaker` makes the speaker when it is first needed; `tell` is handed each problem,
    /// once a run.
    DrillVoice(SpeakerFactory makeSpeaker, std::function<void(const SpeechProblem&)> tell);

    bool on() const { return on_; }
    /// Speak on makes the speaker, when there is none yet; off cuts what is spoken.
    void setOn(bool on);

    const SideLanguages& languages() const { return languages_; }
    void setLanguages(SideLanguages languages) { languages_ = std::move(languages); }

    /// The language of the side a card shows: a question is the left side's, an answer the
    /// right side's, the other way round while reversed.
    const std::string& languageOf(bool question, bool reversed) const;

    /// A card just shown, `shown` as its display area has it (UTF-8): what is still spoken is
    /// cut, and the card is spoken unless nothing of it is to be (spokenText()).
    void showCard(bool question, bool reversed, std::string_view shown);

    /// Makes the speaker when there is none yet, so that it can name its voices.
    void prepare();

    /// Cuts what is still spoken.
    void silence();

    /// Speaks `text` in `language` at once, as a card is, also while Speak is off: the speech
    /// languages' Try. Makes the speaker when there is none yet.
    void tryVoice(std::string_view text, const std::string& language);

    /// Whether this voice speaks the cards now: Speak on, and its speaker not missing. A screen
    /// reader is not told the cards then, so that each is heard once, in its own language.
    bool speaksCards() const;

    /// The speaker, once made; for the voices it has.
    const Speaker* speaker() const { return speaker_.get(); }

    /// Called after the speaker's state has changed, once a problem it brings is told: the
    /// voices it has may be known now.
    std::function<void()> changed;

private:
    void speak(std::string_view text, const std::string& language);
    void speakerChanged();
    void tellOnce(const SpeechProblem& problem);
    bool hasVoice(const std::string& language) const;

    SpeakerFactory makeSpeaker_;
    std::function<void(const SpeechProblem&)> tell_;
    std::unique_ptr<Speaker> speaker_;
    bool on_ = false;
    SideLanguages languages_;
    std::set<std::pair<Text, std::string>> told_;
};

/// The text that tells a speaker's state, for a state that is missing something.
std::optional<Text> missingText(SpeakerState state);

} // namespace nivordo
