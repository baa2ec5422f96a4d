// SPDX-FileCopyrightText: The Nivordo developers
// SPDX-License-Identifier: MIT
#pragma once

#include "lang/texts.h"
#include "words/dictionary.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <random>
#include <string>

namespace nivordo {

/// One step of the pace: a slider position, the phase length it sets, and the text that says
/// that length in seconds.
struct PaceStep {
    int position;
    int milliseconds;
    Text seconds;
};

/// The pace scale, slowest first: the slider runs from 2 (5000 ms) to 10 (1000 ms) in half
/// seconds. The slider's range, the drill's interval and what the slider says are all read
/// from here.
inline constexpr std::array<PaceStep, 9> kPaceScale = {{
    {2, 5000, Text::Interval5000},
    {3, 4500, Text::Interval4500},
    {4, 4000, Text::Interval4000},
    {5, 3500, Text::Interval3500},
    {6, 3000, Text::Interval3000},
    {7, 2500, Text::Interval2500},
    {8, 2000, Text::Interval2000},
    {9, 1500, Text::Interval1500},
    {10, 1000, Text::Interval1000},
}};

/// The slider's position at start: 3000 ms.
inline constexpr int kStartPace = 6;

constexpr bool paceStepsFollowOneAnother()
{
    for (std::size_t i = 1; i < kPaceScale.size(); ++i)
        if (kPaceScale[i].position != kPaceScale[i - 1].position + 1)
            return false;
    return true;
}
static_assert(paceStepsFollowOneAnother(), "one step a slider position, in order");

/// The step of a slider position within the scale; the nearest end for one beyond it.
constexpr const PaceStep& paceStep(int position)
{
    const int first = kPaceScale.front().position;
    const int at = std::clamp(position - first, 0, int(kPaceScale.size()) - 1);
    return kPaceScale[std::size_t(at)];
}

/// Draws the question's entry: uniform below the word count, 0 for an empty table.
/// Seeded once; reseeding from the clock at every draw would add nothing but correlation.
class WordDraw {
public:
    WordDraw() : engine_(std::random_device{}()) {}
    explicit WordDraw(unsigned seed) : engine_(seed) {}

    int operator()(int wordCount);

private:
    std::mt19937 engine_;
};

/// Any draw: an index below the word count, 0 for an empty table. The window takes one
/// from outside, so that a test can choose the card.
using DrawIndex = std::function<int(int wordCount)>;

/// The drill's phase and the entry the last question showed.
struct DrillState {
    bool AskNext = false; // true when the next tick is a question phase
    int CurWord = 0;
    /// The table's generation() when the last question was drawn; 0 before the first one.
    std::uint64_t QuestionFrom = 0;
    /// The entry the last question showed, once the table read again from its file no longer
    /// holds it: its answer still comes, from here.
    std::optional<WordPair> GoneCard = std::nullopt;
};

/// What one tick puts on the display areas. An answer phase leaves the left one alone.
struct PhaseDisplay {
    bool question = false;
    std::string left;  // only for a question
    std::string right; // empty for a question
};

/// Which part of an entry a card asks, and which it answers with, in a direction.
struct CardParts {
    int question;
    int answer;
};
constexpr CardParts cardParts(bool reversed)
{
    return reversed ? CardParts{kRightPart, kLeftPart} : CardParts{kLeftPart, kRightPart};
}

/// One phase of the drill. `reversed` asks the right part and answers with the left one.
PhaseDisplay runPhase(DrillState& state, const WordStore& store, bool reversed,
                      const DrawIndex& draw);

/// Whether Delete may remove entry CurWord: only while it is still the entry the last
/// question showed, so never in an empty table, after a Load, or twice for one question.
bool mayDelete(const DrillState& state, const WordStore& store);

/// The entry the last question showed, while the table still holds it where it was drawn.
std::optional<WordPair> shownEntry(const DrillState& state, const WordStore& store);

/// After the table was read again from its file: the card on display stays. CurWord follows
/// `card` (from shownEntry before the read) to where the new table holds it, matched by both
/// parts, so that the answer and Delete are still about it; a card the table no longer holds
/// keeps its answer, and Delete has nothing to remove.
void keepCard(DrillState& state, const std::optional<WordPair>& card, const WordStore& store);

} // namespace nivordo
