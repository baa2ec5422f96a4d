// SPDX-FileCopyrightText: The Nivordo developers
// SPDX-License-Identifier: MIT
#pragma once

#include "drill/drill.h"

#include <algorithm>
#include <memory>

namespace nivordo::test {

/// A draw that gives the entry the test chooses, so that a test names the card it expects.
/// Like every draw it stays below the word count and gives 0 for an empty table. Copies of
/// draw() follow later choices.
class ChosenDraw {
public:
    void choose(int index) { *card_ = index; }

    DrawIndex draw() const
    {
        return [card = card_](int wordCount) {
            return std::clamp(*card, 0, std::max(wordCount - 1, 0));
        };
    }

private:
    std::shared_ptr<int> card_ = std::make_shared<int>(0);
};

} // namespace nivordo::test
