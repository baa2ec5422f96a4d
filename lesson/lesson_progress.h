// SPDX-FileCopyrightText: The Nivordo developers
// SPDX-License-Identifier: MIT
#pragma once

#include "lang/captions.h"

#include <chrono>
#include <optional>
#include <string>

namespace nivordo {

/// How long the rest of a lesson takes at the pace of the cards written so far, in whole
/// seconds rounded up; nothing before the first card, which gives no pace yet.
std::optional<std::chrono::seconds> timeLeft(std::chrono::nanoseconds elapsed, int done, int total);

/// "12 of 388 entries written, about 0:42 left" in `language`; without the time when there
/// is none yet.
std::string progressText(const Language& language, int done, int total,
                         std::optional<std::chrono::seconds> left);

} // namespace nivordo
