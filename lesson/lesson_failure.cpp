// SPDX-FileCopyrightText: The Nivordo developers
// SPDX-License-Identifier: MIT
#include "lesson/lesson_failure.h"

#include "platform/runtime/text_encoding.h"

#include <system_error>

namespace nivordo {

// Carries the reason a lesson was not written as a text and its details, and words it later for a
// given file and language. what() holds just the unfilled English pattern, so lessonMessage is
// what makes a failure readable.
LessonFailure::LessonFailure(Text text, std::vector<std::string> details)
    : std::runtime_error(entryOf(text).english), text_(text), details_(std::move(details))
{}

LessonFailure LessonFailure::ofErrno(int err)
{
    // Not strerror(): this runs on the lesson's threads.
    return LessonFailure(Text::LessonNotWritten, {std::system_category().message(err)});
}

std::string lessonMessage(const LessonFailure& failure, const std::string& file,
                          const Language& language)
{
    // The file goes first and so fills "%1"; the first detail then fills "%2".
    std::vector<std::string> arguments{platform::shownText(file)};
    arguments.insert(arguments.end(), failure.details().begin(), failure.details().end());
    return filledIn(language.text(failure.text()), arguments);
}

} // namespace nivordo
