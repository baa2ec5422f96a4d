// SPDX-FileCopyrightText: The Nivordo developers
// SPDX-License-Identifier: MIT
#pragma once

#include "platform/runtime/system_calls.h"

#include <string>

namespace nivordo {

/// Reads values from an INI file by the usual profile-file rules.
/// It keeps only the path and the calls it reads through: every lookup reads the file as it is
/// on disk at that moment.
class IniFile {
public:
    static constexpr size_t kMaxValueLength = 2047; // characters
    /// A larger file is taken for a missing one: nothing real comes close.
    static constexpr size_t kMaxFileBytes = size_t(1) << 20;

    IniFile(std::string path, const platform::SaveCalls& calls)
        : path_(std::move(path)), calls_(&calls)
    {}

    /// The value of `key` in `section`, or `fallback` when the file, the section or the key
    /// is missing, unreadable or larger than kMaxFileBytes. Names match without regard to case;
    /// blanks around names and values are ignored; matching single or double quotes around a
    /// value are removed. The value comes as UTF-8 text, decoded by the file's encoding as
    /// decided from its whole text at this lookup; `fallback` comes as given. Never throws.
    std::string readString(const std::string& section, const std::string& key,
                           const std::string& fallback) const;

private:
    std::string path_;
    const platform::SaveCalls* calls_; // a pointer: copied and assigned with the path
};

/// The lookup over the text of an INI file, apart from the file itself.
std::string lookupIniValue(std::string_view text, std::string_view section, std::string_view key,
                           const std::string& fallback);

} // namespace nivordo
