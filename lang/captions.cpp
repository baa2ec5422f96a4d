// SPDX-FileCopyrightText: The Nivordo developers
// SPDX-License-Identifier: MIT
#include "lang/captions.h"

namespace nivordo {

std::string Language::ReadCaption(const std::string& key) const
{
    return ReadCaption(key, key);
}

std::string Language::ReadCaption(const std::string& key, const std::string& fallback) const
{
    if (!LangIni)
        return fallback;
    // With an empty default, a missing key and an empty value look the same, so one test covers
    // both.
    std::string caption = LangIni->readString(LangName, key, std::string());
    return caption.empty() ? fallback : caption;
}

std::string Language::text(Text text) const
{
    const TextEntry& entry = entryOf(text);
    return ReadCaption(entry.key, entry.english);
}

std::string Language::errorText(const IoError& error) const
{
    if (!error.textKey().empty()) {
        // The empty fallback shows that the language file has no such pattern; the error is then
        // worded by its kind, not by a raw key.
        const std::string pattern = ReadCaption(error.textKey(), std::string());
        if (!pattern.empty())
            return filledIn(pattern, error.argument());
    }
    if (const std::optional<Text> known = textOf(error.kind()))
        return text(*known);
    // Reached only when the kind has no text either.
    return error.what();
}

} // namespace nivordo
