// SPDX-FileCopyrightText: The Nivordo developers
// SPDX-License-Identifier: MIT
#pragma once

#include <string>
#include <string_view>

namespace nivordo {

/// The language file that a first start takes, before the user has chosen one: the file in
/// `langsFolder` for the language of `locale` (a name such as "de_DE.UTF-8" gives "german"),
/// else "english" when that file is there, else the empty name, which keeps the built-in
/// English captions. "C", "POSIX" and an empty locale are English.
std::string desktopLanguageFile(const std::string& langsFolder, std::string_view locale);

/// The language a run starts in: the one `remembered` from the last run, else the desktop's.
std::string startLanguageFile(const std::string& langsFolder, const std::string& remembered,
                              std::string_view locale);

} // namespace nivordo
