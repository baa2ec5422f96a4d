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
    // A missing entry comes back as the empty string, so the test below handles it like a key with
    // nothing after its equals sign.
    std::string caption = LangIni->readString(LangName, key, std::string());
    return caption.empty() ? fallback : caption;
}

std::string Language::text(Text text) const
{
    // For DrillStopped the file is asked for "DrillStopped", and "Drill stopped." stands in.
    const TextEntry& entry = entryOf(text);
    return ReadCaption(entry.key, entry.english);
}

} // namespace nivordo
