// SPDX-FileCopyrightText: The Nivordo developers
// SPDX-License-Identifier: MIT
#include "drill/drill.h"

namespace nivordo {

std::string intervalText(int milliseconds)
{
    std::string seconds = std::to_string(milliseconds / 1000);
    if (const int rest = milliseconds % 1000; rest != 0) {
        std::string fraction = std::to_string(1000 + rest).substr(1); // three digits
        fraction.erase(fraction.find_last_not_of('0') + 1);
        seconds += '.' + fraction;
    }
    return seconds + (milliseconds == 1000 ? " second" : " seconds");
}

int WordDraw::operator()(int wordCount)
{
    if (wordCount <= 0)
        return 0;
    return std::uniform_int_distribution<int>(0, wordCount - 1)(engine_);
}

PhaseDisplay runPhase(DrillState& state, const WordStore& store, bool reversed,
                      const DrawIndex& draw)
{
    const int questionPart = reversed ? kRightPart : kLeftPart;
    const int answerPart = reversed ? kLeftPart : kRightPart;
    PhaseDisplay display;
    if (state.AskNext) {
        state.CurWord = draw(store.WordCount);
        state.QuestionFrom = store.Generation;
        display.question = true;
        display.left = store.Words[state.CurWord][questionPart];
        state.AskNext = false;
    } else {
        display.right = store.Words[state.CurWord][answerPart];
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
