// SPDX-FileCopyrightText: The Nivordo developers
// SPDX-License-Identifier: MIT
#include "drill/drill.h"

namespace nivordo {

int WordDraw::operator()(int wordCount)
{
    // The distribution below needs its upper bound at or above its lower one, and a count of 0
    // would make it -1.
    if (wordCount <= 0)
        return 0;
    return std::uniform_int_distribution<int>(0, wordCount - 1)(engine_);
}

PhaseDisplay runPhase(DrillState& state, const WordStore& store, bool reversed,
                      const DrawIndex& draw)
{
    const CardParts parts = cardParts(reversed);
    PhaseDisplay display;
    if (state.AskNext) {
        state.CurWord = draw(store.WordCount);
        state.QuestionFrom = store.generation();
        // Without this, the next answer phase would still answer from the old card instead of the
        // new CurWord.
        state.GoneCard.reset();
        display.question = true;
        display.left = store.Words[state.CurWord][parts.question];
        state.AskNext = false;
    } else {
        const WordPair& entry = state.GoneCard ? *state.GoneCard : store.Words[state.CurWord];
        display.right = entry[parts.answer];
        state.AskNext = true;
    }
    return display;
}

bool mayDelete(const DrillState& state, const WordStore& store)
{
    // In an empty table the draw gives CurWord 0, and 0 < 0 fails here even though the generations
    // match.
    return state.QuestionFrom == store.generation() && state.CurWord >= 0 &&
           state.CurWord < store.WordCount;
}

std::optional<WordPair> shownEntry(const DrillState& state, const WordStore& store)
{
    // Checked first because QuestionFrom is left stale for such a card, so mayDelete would refuse
    // it and a second reload would lose its answer.
    if (state.GoneCard)
        return state.GoneCard;
    if (!mayDelete(state, store))
        return std::nullopt;
    return store.Words[state.CurWord];
}

void keepCard(DrillState& state, const std::optional<WordPair>& card, const WordStore& store)
{
    if (!card)
        return;
    if (const int at = findRemoval(store, {*card, state.CurWord}); at >= 0) {
        state.CurWord = at;
        // Taking over the new generation lets mayDelete accept the card again.
        state.QuestionFrom = store.generation();
        state.GoneCard.reset();
    } else {
        state.GoneCard = card;
    }
}

} // namespace nivordo
