// SPDX-FileCopyrightText: The Nivordo developers
// SPDX-License-Identifier: MIT
#include "lang/texts.h"

namespace nivordo {

// Fills the numbered marks of message patterns and ties error kinds to the text table. The
// single-argument form wraps its argument in a vector for the general one, and textError goes the
// same way with a row's English pattern.
std::string filledIn(std::string pattern, const std::string& argument)
{
    return filledIn(std::move(pattern), std::vector<std::string>{argument});
}

std::string filledIn(std::string pattern, const std::vector<std::string>& arguments)
{
    // One pass, so that what an argument holds (a path with "%2" in it) is never filled in.
    std::string filled;
    std::vector<bool> used(arguments.size());
    for (size_t at = 0; at < pattern.size(); ++at) {
        // "%2" gives index 1. A character below '1' gives a negative difference that wraps to a
        // huge size_t, so it fails the bounds check below, as does a '%' at the end.
        const size_t index = at + 1 < pattern.size() ? size_t(pattern[at + 1] - '1') : SIZE_MAX;
        // A mark that is used already or has no argument stays as written: "%1 %1 %2" with the one
        // argument "a" gives "a %1 %2".
        if (pattern[at] == '%' && index < arguments.size() && index < 9 && !used[index]) {
            filled += arguments[index];
            used[index] = true;
            ++at;
        } else {
            filled += pattern[at];
        }
    }
    return filled;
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
