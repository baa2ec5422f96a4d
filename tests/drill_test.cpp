// SPDX-FileCopyrightText: The Nivordo developers
// SPDX-License-Identifier: MIT
#include "drill/drill.h"
#include "lang/texts.h"
#include "tests/support/chosen_draw.h"
#include "words/dictionary.h"

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace nivordo {
namespace {

// Tests the drill's logic: the pace table, the random draw, the question and answer phases, and
// what becomes of the card on display when the table changes. A RunPhase, MayDelete or KeepCard
// test fills a WordStore, passes it with a DrillState and a draw function to runPhase, then reads
// the returned parts and the state. AskNext picks the phase and runPhase flips it, so calls
// alternate between question and answer and their order matters. Where the exact entry matters,
// ChosenDraw or a fixed lambda picks it.
TEST(PaceScale, SliderPositions)
{
    struct Row {
        int position;
        int milliseconds;
        const char* seconds;
    };
    // Each step up takes 500 ms off, so the time is 6000 - 500 * position: position 3 gives 4500
    // ms, and position 10 gives 1000 ms with the singular text.
    for (const Row& row :
         {Row{2, 5000, "5 seconds"}, Row{3, 4500, "4.5 seconds"}, Row{4, 4000, "4 seconds"},
          Row{5, 3500, "3.5 seconds"}, Row{6, 3000, "3 seconds"}, Row{7, 2500, "2.5 seconds"},
          Row{8, 2000, "2 seconds"}, Row{9, 1500, "1.5 seconds"}, Row{10, 1000, "1 second"}}) {
        SCOPED_TRACE("position " + std::to_string(row.position));
        const PaceStep& step = paceStep(row.position);
        EXPECT_EQ(step.position, row.position);
        EXPECT_EQ(step.milliseconds, row.milliseconds);
        EXPECT_STREQ(entryOf(step.seconds).english, row.seconds);
    }
    EXPECT_EQ(kPaceScale.front().position, 2);
    EXPECT_EQ(kPaceScale.back().position, 10);
    EXPECT_EQ(paceStep(kStartPace).milliseconds, 3000);
    // Beyond the slider's range, the nearest end.
    EXPECT_EQ(paceStep(1).milliseconds, 5000);
    EXPECT_EQ(paceStep(11).milliseconds, 1000);
}

TEST(WordDraw, EmptyTableGivesZero)
{
    WordDraw draw(7);
    for (int i = 0; i < 100; ++i) {
        // No index is valid here, but the caller still gets a number; EmptyTableShowsEmptyParts
        // counts on it to land on slot 0.
        EXPECT_EQ(draw(0), 0);
        EXPECT_EQ(draw(-1), 0);
    }
}

// The generator's distribution, once: every index below the count comes up and none other,
// seeded or not, up to the table's size.
TEST(WordDraw, EveryIndexBelowTheCountAndNoOther)
{
    const std::optional<unsigned> unseeded;
    for (const std::optional<unsigned> seed : {std::optional(1u), std::optional(42u), unseeded}) {
        for (const int count : {1, 2, 5, 10, WordStore::kTableSize}) {
            SCOPED_TRACE("seed " + (seed ? std::to_string(*seed) : "none") + " count " +
                         std::to_string(count));
            WordDraw draw = seed ? WordDraw(*seed) : WordDraw();
            std::set<int> seen;
            for (int i = 0; i < 1000; ++i)
                seen.insert(draw(count));
            EXPECT_GE(*seen.begin(), 0);
            EXPECT_LT(*seen.rbegin(), count);
            // Completeness is checked only for small counts. With 10 indexes the chance that 1000
            // draws miss a given one is 0.9^1000, practically nil even unseeded; with the full
            // table 1000 draws cannot reach every index.
            if (count <= 10) {
                EXPECT_EQ(seen.size(), static_cast<size_t>(count));
            }
        }
    }
}

TEST(WordDraw, SameSeedSameSequence)
{
    WordDraw a(99);
    WordDraw b(99);
    std::vector<int> first, second;
    for (int i = 0; i < 50; ++i) {
        first.push_back(a(1000));
        second.push_back(b(1000));
    }
    EXPECT_EQ(first, second);
    // Rules out a generator that repeats one number, which would pass the comparison above.
    EXPECT_GT(std::set<int>(first.begin(), first.end()).size(), 1u);
}

// "L3", "R3": built by appending, which GCC 12's -Wrestrict does not misread at -O2.
std::string part(char side, int index)
{
    std::string text(1, side);
    text += std::to_string(index);
    return text;
}

// Entry i has the left part "Li" and the right part "Ri".
WordStore storeOf(int count)
{
    WordStore store;
    // WordPair is filled with the right part first, so Words[3] is {"R3", "L3"} and its kLeftPart
    // is "L3".
    for (int i = 0; i < count; ++i)
        store.Words[i] = WordPair{part('R', i), part('L', i)};
    store.WordCount = count;
    return store;
}

TEST(RunPhase, QuestionThenAnswerOfTheSameEntry)
{
    const WordStore store = storeOf(5);
    test::ChosenDraw chosen;
    DrillState state;
    state.AskNext = true;
    // Takes in the first and the last entry, and 4 twice running: a repeated card is asked again
    // like any other.
    for (const int card : {3, 0, 4, 4, 1}) {
        SCOPED_TRACE("card " + std::to_string(card));
        chosen.choose(card);
        const PhaseDisplay question = runPhase(state, store, false, chosen.draw());
        EXPECT_TRUE(question.question);
        EXPECT_EQ(state.CurWord, card);
        EXPECT_EQ(question.left, part('L', card));
        EXPECT_EQ(question.right, "");
        EXPECT_FALSE(state.AskNext);

        // Card 2 is not in the list above, so a draw made by mistake would show up as CurWord 2.
        chosen.choose(2); // an answer draws nothing
        const PhaseDisplay answer = runPhase(state, store, false, chosen.draw());
        EXPECT_FALSE(answer.question);
        EXPECT_EQ(answer.right, part('R', card));
        EXPECT_EQ(answer.left, "");
        EXPECT_EQ(state.CurWord, card);
        EXPECT_TRUE(state.AskNext);
    }
}

TEST(RunPhase, DirectionIsReadAtEveryPhase)
{
    struct Row {
        bool reversedAtQuestion;
        bool reversedAtAnswer;
        const char* question;
        const char* answer;
    };
    const WordStore store = storeOf(1);
    // Reversing swaps the part shown, not the field it is shown in: a question fills left and an
    // answer fills right. Flipped between the two phases, the drill shows the same part twice, as
    // in the third row, where L0 is asked and L0 is the answer.
    for (const Row& row : {Row{false, false, "L0", "R0"}, Row{true, true, "R0", "L0"},
                           Row{false, true, "L0", "L0"}, Row{true, false, "R0", "R0"}}) {
        SCOPED_TRACE(std::string(row.question) + " then " + row.answer);
        const DrawIndex draw = WordDraw(1);
        DrillState state{true, 0};
        EXPECT_EQ(runPhase(state, store, row.reversedAtQuestion, draw).left, row.question);
        EXPECT_EQ(runPhase(state, store, row.reversedAtAnswer, draw).right, row.answer);
    }
}

TEST(RunPhase, OneEntryIsAlwaysAsked)
{
    const WordStore store = storeOf(1);
    const DrawIndex draw = WordDraw();
    DrillState state{true, 0};
    for (int i = 0; i < 50; ++i) {
        EXPECT_EQ(runPhase(state, store, false, draw).left, "L0");
        EXPECT_EQ(runPhase(state, store, false, draw).right, "R0");
    }
}

TEST(RunPhase, EmptyTableShowsEmptyParts)
{
    WordStore store = storeOf(3);
    store.clearTable();
    const DrawIndex draw = WordDraw(5);
    // CurWord starts at 2, left over from the three entries, so the 0 checked below must come from
    // the draw on the empty table.
    DrillState state{true, 2};
    const PhaseDisplay question = runPhase(state, store, false, draw);
    EXPECT_TRUE(question.question);
    EXPECT_EQ(state.CurWord, 0);
    EXPECT_EQ(question.left, "");
    const PhaseDisplay answer = runPhase(state, store, true, draw);
    EXPECT_FALSE(answer.question);
    EXPECT_EQ(answer.right, "");
    EXPECT_TRUE(state.AskNext);
}

TEST(RunPhase, AnswerAfterTheTableChangedUsesTheSameSlot)
{
    // A question on slot 5, then a shorter dictionary is loaded before the answer.
    WordStore store = storeOf(6);
    DrillState state{false, 5};
    // Clearing must empty the texts too, not just the count: slot 5 lies past the two new entries,
    // and old text there would come out as "R5".
    store.clearTable();
    store.Words[0] = WordPair{"Hund", "dog"};
    store.Words[1] = WordPair{"Katze", "cat"};
    store.WordCount = 2;
    test::ChosenDraw chosen;
    // The answer must ignore this choice and stay at slot 5; the question after it takes it.
    chosen.choose(1);

    const PhaseDisplay answer = runPhase(state, store, false, chosen.draw());
    EXPECT_EQ(answer.right, "");
    EXPECT_EQ(state.CurWord, 5);

    const PhaseDisplay question = runPhase(state, store, false, chosen.draw());
    EXPECT_EQ(state.CurWord, 1);
    EXPECT_EQ(question.left, "cat");
}

TEST(RunPhase, StartsWithAnAnswerWhenNotAsked)
{
    // A freshly made state is in the answer phase of entry 0, as at start-up.
    const WordStore store = storeOf(3);
    const DrawIndex draw = WordDraw(4);
    DrillState state;
    const PhaseDisplay display = runPhase(state, store, false, draw);
    EXPECT_FALSE(display.question);
    EXPECT_EQ(display.right, "R0");
    EXPECT_TRUE(state.AskNext);
}

TEST(MayDelete, OnlyTheEntryTheLastQuestionShowed)
{
    const DrawIndex second = [](int) { return 1; };
    struct Row {
        const char* name;
        std::function<void(DrillState&, WordStore&)> after; // what happens after the question
        bool allowed;
    };
    // The table read in the last row has two entries, so index 1 is still in range there. A bounds
    // check alone would let Delete hit c;d, an entry no question has shown.
    const Row rows[] = {
        {"right after the question", [](DrillState&, WordStore&) {}, true},
        {"after the answer", [&](DrillState& s, WordStore& w) { runPhase(s, w, false, second); },
         true},
        {"after the entry was removed",
         [](DrillState& s, WordStore& w) { w.removeEntry(s.CurWord); }, false},
        {"after the table was cleared", [](DrillState&, WordStore& w) { w.clearTable(); }, false},
        {"after another table was read",
         [](DrillState&, WordStore& w) { w.parseDictionary(";\r\na;b\r\nc;d\r\n", true); }, false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        WordStore store = storeOf(3);
        DrillState state;
        // CurWord is already 0, a valid index, but nothing has been asked yet.
        EXPECT_FALSE(mayDelete(state, store)) << "before any question";
        state.AskNext = true;
        runPhase(state, store, false, second);
        row.after(state, store);
        EXPECT_EQ(mayDelete(state, store), row.allowed);
    }
}

TEST(MayDelete, NeverInAnEmptyTable)
{
    WordStore store;
    DrillState state;
    state.AskNext = true;
    runPhase(state, store, false, WordDraw(1));
    EXPECT_EQ(state.CurWord, 0);
    EXPECT_FALSE(mayDelete(state, store));
}

// The table read again from its file while a card is on display: the card stays, its answer
// and Delete follow its entry to where the new table holds it, and the next question draws
// from the new table.
TEST(KeepCard, CardFollowsItsEntryIntoTheNewTable)
{
    struct Row {
        const char* name;
        const char* file; // what the table is read again from
        std::optional<int> curWord; // where the card's entry stands then; none once it is gone
    };
    // The card is L1;R1 in each row, shown from index 1. A match needs both parts, so L1;other
    // counts as gone. With two matches, at 0 and 1, the one nearest the old index wins; taking the
    // first match would give 0.
    const Row rows[] = {
        {"unchanged", ";\r\nL0;R0\r\nL1;R1\r\nL2;R2\r\n", 1},
        {"moved_down", ";\r\nL1;R1\r\nL2;R2\r\n", 0},
        {"moved_up", ";\r\nnew;neu\r\nL0;R0\r\nnewer;neuer\r\nL1;R1\r\n", 3},
        {"twice_nearer_its_place", ";\r\nL1;R1\r\nL1;R1\r\nL2;R2\r\n", 1},
        {"gone", ";\r\nL0;R0\r\nL2;R2\r\n", std::nullopt},
        {"changed", ";\r\nL0;R0\r\nL1;other\r\n", std::nullopt},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        WordStore store = storeOf(3);
        test::ChosenDraw chosen;
        chosen.choose(1);
        DrillState state;
        state.AskNext = true;
        runPhase(state, store, false, chosen.draw());
        // Copied out before the read, because afterwards slot 1 may hold another entry: in
        // moved_down it holds L2;R2.
        const std::optional<WordPair> card = shownEntry(state, store);
        ASSERT_EQ(card, (WordPair{"R1", "L1"}));

        store.parseDictionary(row.file, true);
        keepCard(state, card, store);

        EXPECT_EQ(mayDelete(state, store), row.curWord.has_value());
        if (row.curWord) {
            EXPECT_EQ(state.CurWord, *row.curWord);
        }
        // In the last two rows no entry holds this pair any more, so the answer comes from the
        // card kept in the state, not from a slot.
        EXPECT_EQ(runPhase(state, store, false, chosen.draw()).right, "R1");
        // Gone, the card is still the one on display until the next question.
        EXPECT_EQ(shownEntry(state, store).has_value(), true);
        chosen.choose(0);
        // The next question ends the special case: it takes entry 0 of the new table and drops the
        // gone card, and Delete is allowed again in every row.
        EXPECT_EQ(runPhase(state, store, false, chosen.draw()).left, store.Words[0][kLeftPart]);
        EXPECT_FALSE(state.GoneCard);
        EXPECT_TRUE(mayDelete(state, store));
    }
}

} // namespace
} // namespace nivordo
