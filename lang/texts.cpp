// SPDX-FileCopyrightText: The Nivordo developers
// SPDX-License-Identifier: MIT
#include "lang/texts.h"

namespace nivordo {

std::string filledIn(std::string pattern, const std::string& argument)
{
    // Only the first "%1" is replaced and the argument is not searched, so a name holding "%1"
    // stays as it is. A pattern without the mark comes back unchanged.
    if (const size_t at = pattern.find("%1"); at != std::string::npos)
        pattern.replace(at, 2, argument);
    return pattern;
}

std::optional<Text> textOfCode(int code)
{
    switch (code) {
    case IoError::SaveLocked:
        return Text::SaveLocked;
    case IoError::KeptChanging:
        return Text::KeptChanging;
    default:
        return std::nullopt;
    }
}

IoError textError(int code, Text text, const std::string& argument)
{
    const TextEntry& entry = entryOf(text);
    // The key and bare argument travel beside the finished sentence, which could not be looked up
    // itself.
    return IoError(code, filledIn(entry.english, argument), entry.key, argument);
}

} // namespace nivordo
