// SPDX-FileCopyrightText: The Nivordo developers
// SPDX-License-Identifier: MIT
#include "lesson/lesson_plan.h"

#include "platform/runtime/text_encoding.h"
#include "speech/spoken_text.h"

#include <algorithm>
#include <filesystem>
#include <numeric>
#include <utility>

namespace nivordo {

// Plans a lesson before any sound is made: which cards are said, in what order and language, and
// where each sound starts. lessonOf draws the shuffled order, turns it into cards and adds the
// pace and title; lessonTimeline later needs only the lengths of the sounds. `draw(n)` must give 0
// to n - 1, or the swap leaves the vector. A negative count gives an empty order.
std::vector<int> lessonOrder(int count, const DrawIndex& draw)
{
    // Fisher and Yates: each place takes one of the entries not placed yet.
    std::vector<int> order(std::size_t(std::max(count, 0)));
    std::iota(order.begin(), order.end(), 0);
    for (int place = 0; place + 1 < count; ++place)
        std::swap(order[place], order[place + draw(count - place)]);
    return order;
}

std::vector<LessonCard> lessonCards(const WordStore& store, const std::vector<int>& order,
                                    bool reversed, const SideLanguages& languages)
{
    const CardParts parts = cardParts(reversed);
    // The language follows the side and not the role: reversed, the right part becomes the
    // question and is still said in `languages.right`.
    const auto said = [&](const WordPair& entry, int part) {
        return Utterance{spokenText(store.encoding().toUtf8(entry[std::size_t(part)])),
                         part == kLeftPart ? languages.left : languages.right};
    };
    std::vector<LessonCard> cards;
    cards.reserve(order.size());
    for (const int index : order) {
        const WordPair& entry = store.Words[std::size_t(index)];
        cards.push_back({said(entry, parts.question), said(entry, parts.answer)});
    }
    return cards;
}

SideLanguages lessonLanguages(const SpeechState& speech, const WordStore& store,
                              const std::string& langName)
{
    return languagesOfList(speech, store, languageOfInterface(langName));
}

LessonRequest lessonOf(const WordStore& store, const SideLanguages& languages, bool reversed,
                       int intervalMs, const DrawIndex& draw)
{
    return {lessonCards(store, lessonOrder(store.WordCount, draw), reversed, languages), intervalMs,
            platform::shownText(std::filesystem::path(store.listPath()).stem().string())};
}

std::int64_t stretchLength(std::int64_t soundLength, std::int64_t interval, std::int64_t pause)
{
    // With an interval of 66150 samples and a pause of 6615, a sound of 70000 lasts 76615, while
    // one of exactly 66150 gets no pause.
    return soundLength > interval ? soundLength + pause : interval;
}

LessonTimeline lessonTimeline(const std::vector<std::int64_t>& soundLengths, std::int64_t interval,
                              std::int64_t pause)
{
    LessonTimeline timeline;
    for (const std::int64_t sound : soundLengths) {
        // The length so far is the next start: with the same interval and pause, sounds of 40000
        // and 70000 start at 0 and 66150 and end at 142765.
        timeline.starts.push_back(timeline.length);
        timeline.length += stretchLength(sound, interval, pause);
    }
    return timeline;
}

} // namespace nivordo
