// SPDX-FileCopyrightText: The Nivordo developers
// SPDX-License-Identifier: MIT
#include "lang/texts.h"

namespace nivordo {

std::string filledIn(std::string pattern, const std::string& argument)
{
    if (const size_t at = pattern.find("%1"); at != std::string::npos)
        pattern.replace(at, 2, argument);
    return pattern;
}

std::optional<Text> textOf(IoError::Kind kind)
{
    switch (kind) {
    case IoError::Kind::SaveLocked:
        return Text::SaveLocked;
    case IoError::Kind::KeptChanging:
        return Text::KeptChanging;
    default:
        return std::nullopt;
    }
}

IoError textError(IoError::Kind kind, Text text, const std::string& argument)
{
    const TextEntry& entry = entryOf(text);
    return IoError(kind, filledIn(entry.english, argument), entry.key, argument);
}

} // namespace nivordo
