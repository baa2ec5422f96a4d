// SPDX-FileCopyrightText: The Nivordo developers
// SPDX-License-Identifier: MIT
#include "lang/desktop_language.h"

#include <algorithm>
#include <array>
#include <filesystem>
#include <utility>

namespace nivordo {

namespace {

// The shipped language files by the ISO 639-1 code of their language.
constexpr std::array<std::pair<std::string_view, std::string_view>, 11> kLanguageFiles = {{
    {"de", "german"},
    {"en", "english"},
    {"eo", "esperanto"},
    {"es", "spanish"},
    {"fr", "french"},
    {"it", "italian"},
    {"nl", "dutch"},
    {"pl", "polish"},
    {"pt", "portuguese"},
    {"ru", "russian"},
    {"uk", "ukrainian"},
}};

bool isLanguageFile(const std::string& langsFolder, std::string_view name)
{
    std::error_code error;
    return std::filesystem::is_regular_file(langsFolder + '/' + std::string(name), error);
}

} // namespace

std::string desktopLanguageFile(const std::string& langsFolder, std::string_view locale)
{
    // "de_DE.UTF-8@euro": the language is what comes before the territory, code set and modifier.
    const std::string_view language = locale.substr(0, locale.find_first_of("_.@"));
    const auto file = std::ranges::find(kLanguageFiles, language,
                                        &decltype(kLanguageFiles)::value_type::first);
    if (file != kLanguageFiles.end() && isLanguageFile(langsFolder, file->second))
        return std::string(file->second);
    return isLanguageFile(langsFolder, "english") ? "english" : std::string();
}

std::string startLanguageFile(const std::string& langsFolder, const std::string& remembered,
                              std::string_view locale)
{
    return remembered.empty() ? desktopLanguageFile(langsFolder, locale) : remembered;
}

} // namespace nivordo
