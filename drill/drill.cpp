// SPDX-FileCopyrightText: The Nivordo developers
// SPDX-License-Identifier: MIT
#include "drill/drill.h"

namespace nivordo {

int WordDraw::operator()(int wordCount)
{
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
        state.QuestionFrom = store.Generation;
        display.question = true;
        display.left = store.Words[state.CurWord][parts.question];
        state.AskNext = false;
    } else {
        display.right = store.Words[state.CurWord][parts.answer];
        state.AskNext = true;
    }
    return display;
}

bool mayDelete(const DrillState& state, const WordStore& store)
{
    return state.QuestionFrom == store.Generation && state.CurWord >= 0 &&
           state.CurWord < store.WordCount;
}

} // namespace nivordo
