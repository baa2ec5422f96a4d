// SPDX-FileCopyrightText: The Nivordo developers
// SPDX-License-Identifier: MIT
#include "lesson/lesson_progress.h"

#include <cstdio>

namespace nivordo {

// Turns the count of cards written into a progress line, taking the average time per card so far
// as the pace of the rest.
std::optional<std::chrono::seconds> timeLeft(std::chrono::nanoseconds elapsed, int done, int total)
{
    if (done <= 0)
        return std::nullopt;
    // Multiplying first keeps the division exact to the nanosecond: 12 of 388 cards in 24 s leave
    // 24 × 376 / 12 = 752 s.
    const auto left = elapsed * (total - done) / done;
    return std::chrono::ceil<std::chrono::seconds>(left);
}

std::string progressText(const Language& language, int done, int total,
                         std::optional<std::chrono::seconds> left)
{
    std::vector<std::string> arguments{std::to_string(done), std::to_string(total)};
    if (!left)
        return filledIn(language.text(Text::LessonEntriesDone), arguments);
    // Minutes and seconds, the same in every language: "0:42", "12:05".
    std::array<char, 32> time{};
    // Minutes are not split into hours: 752 s gives "12:32", 3725 s gives "62:05".
    std::snprintf(time.data(), time.size(), "%lld:%02lld",
                  static_cast<long long>(left->count() / 60),
                  static_cast<long long>(left->count() % 60));
    arguments.emplace_back(time.data());
    return filledIn(language.text(Text::LessonProgress), arguments);
}

} // namespace nivordo
