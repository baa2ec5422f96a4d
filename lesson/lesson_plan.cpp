// SPDX-FileCopyrightText: The Nivordo developers
// SPDX-License-Identifier: MIT
#include "lesson/lesson_plan.h"

#include <algorithm>
#include <numeric>
#include <utility>

namespace nivordo {

std::vector<int> lessonOrder(int count, const DrawIndex& draw)
{
    // Fisher and Yates: each place takes one of the entries not placed yet.
    std::vector<int> order(std::size_t(std::max(count, 0)));
    std::iota(order.begin(), order.end(), 0);
    for (int place = 0; place + 1 < count; ++place)
        std::swap(order[place], order[place + draw(count - place)]);
    return order;
}

std::int64_t stretchLength(std::int64_t soundLength, std::int64_t interval, std::int64_t pause)
{
    return soundLength > interval ? soundLength + pause : interval;
}

LessonTimeline lessonTimeline(const std::vector<std::int64_t>& soundLengths, std::int64_t interval,
                              std::int64_t pause)
{
    LessonTimeline timeline;
    for (const std::int64_t sound : soundLengths) {
        timeline.starts.push_back(timeline.length);
        timeline.length += stretchLength(sound, interval, pause);
    }
    return timeline;
}

} // namespace nivordo
