// SPDX-FileCopyrightText: The Nivordo developers
// SPDX-License-Identifier: MIT
#pragma once

// What an audio lesson says and when: the drill as a sound file. Every entry once, in a new
// shuffled order, its question in its side's voice, silence until one interval after the
// question began, its answer, silence until one interval after the answer began.

#include "drill/drill.h"
#include "speech/side_languages.h"
#include "speech/speech_state.h"
#include "words/dictionary.h"

#include <cstdint>
#include <string>
#include <vector>

namespace nivordo {

/// One thing the lesson says: UTF-8 text as it is spoken, in a language (ISO 639-1 code).
struct Utterance {
    std::string text;
    std::string language;
    bool operator==(const Utterance&) const = default;
};

/// One card of the lesson, asked and answered.
struct LessonCard {
    Utterance question;
    Utterance answer;
    bool operator==(const LessonCard&) const = default;
};

/// The order the entries 0 to `count` - 1 are asked in: each once, shuffled by `draw`.
std::vector<int> lessonOrder(int count, const DrawIndex& draw);

/// The cards of `store`'s entries in `order`, each side said as the drill shows it (decoded,
/// without access-key marks and notes) in its side's language; `reversed` asks the right part.
std::vector<LessonCard> lessonCards(const WordStore& store, const std::vector<int>& order,
                                    bool reversed, const SideLanguages& languages);

/// What a lesson is written from: its cards in the order asked, the pace, and its title.
struct LessonRequest {
    std::vector<LessonCard> cards;
    int intervalMs = 3000;
    std::string title; // the file's title tag: the list's name
};

/// The languages the list in `store` is spoken in: those chosen for it in `speech`, else
/// guessed, with the interface language `langName` as the last resort.
SideLanguages lessonLanguages(const SpeechState& speech, const WordStore& store,
                              const std::string& langName);

/// The lesson of the list in `store` as the drill would run it at `intervalMs`, in a new
/// order drawn by `draw`; titled after the list's file name.
LessonRequest lessonOf(const WordStore& store, const SideLanguages& languages, bool reversed,
                       int intervalMs, const DrawIndex& draw);

/// A word longer than the interval is heard whole, and this much silence follows it.
inline constexpr int kPauseAfterLongWordMs = 300;

/// How long one stretch lasts, in samples: the interval, or for a sound longer than that the
/// sound and the short pause after it.
std::int64_t stretchLength(std::int64_t soundLength, std::int64_t interval, std::int64_t pause);

/// Where each stretch of a lesson begins and where the lesson ends, in samples.
struct LessonTimeline {
    std::vector<std::int64_t> starts;
    std::int64_t length = 0;
};

/// The timeline of sounds of `soundLengths` samples said one after the other, question and
/// answer alike, each stretch lasting stretchLength().
LessonTimeline lessonTimeline(const std::vector<std::int64_t>& soundLengths, std::int64_t interval,
                              std::int64_t pause);

/// `milliseconds` in samples at `sampleRate`.
constexpr std::int64_t samplesOf(std::int64_t milliseconds, int sampleRate)
{
    return milliseconds * sampleRate / 1000;
}

} // namespace nivordo
