// SPDX-FileCopyrightText: The Nivordo developers
// SPDX-License-Identifier: MIT
#pragma once

#include "lang/captions.h"
#include "lang/texts.h"

#include <stdexcept>
#include <string>
#include <vector>

namespace nivordo {

/// Why no lesson was written: the text that says it, with what it fills in after the file
/// ("%1"); the window and the command line say it alike, in the user's language.
class LessonFailure : public std::runtime_error {
public:
    explicit LessonFailure(Text text, std::vector<std::string> details = {});

    /// A system call's failure, with the system's explanation of `err`.
    static LessonFailure ofErrno(int err);

    Text text() const { return text_; }
    const std::vector<std::string>& details() const { return details_; }

private:
    Text text_;
    std::vector<std::string> details_;
};

/// The message for `failure` of the lesson at `file`, in `language`, without a full stop.
std::string lessonMessage(const LessonFailure& failure, const std::string& file,
                          const Language& language);

} // namespace nivordo
