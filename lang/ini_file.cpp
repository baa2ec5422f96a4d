// SPDX-FileCopyrightText: The Nivordo developers
// SPDX-License-Identifier: MIT
#include "lang/ini_file.h"

#include "platform/runtime/file_read.h"
#include "platform/runtime/io_error.h"
#include "platform/runtime/text_encoding.h"
#include "platform/runtime/text_reader.h"

#include <algorithm>
#include <new>
#include <optional>

namespace nivordo {

namespace {

// Looks up one value in INI text by a single pass over its lines, keeping no parsed copy.
// readString reads the whole file, has findIniValue search the bytes and decodes just the value
// found; lookupIniValue runs the same search over text its caller holds and returns the bytes
// undecoded. The helpers hand around views into that text, so it must stay alive until the value
// is copied or decoded.
std::string_view trimmed(std::string_view s)
{
    const auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\r'; };
    while (!s.empty() && blank(s.front()))
        s.remove_prefix(1);
    while (!s.empty() && blank(s.back()))
        s.remove_suffix(1);
    return s;
}

// ASCII folding only: names are English keys and file names, and a UTF-8 byte never
// changes under it.
bool sameName(std::string_view a, std::string_view b)
{
    const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; };
    return std::ranges::equal(a, b, [&](char x, char y) { return lower(x) == lower(y); });
}

std::string_view unquoted(std::string_view value)
{
    // The size check keeps a lone quote from counting as both ends. Two quotes alone give an empty
    // value; a value whose end marks differ keeps both.
    if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') &&
        value.back() == value.front())
        return value.substr(1, value.size() - 2);
    return value;
}

// Cuts after kMaxValueLength UTF-8 characters, never inside one.
std::string_view limited(std::string_view value)
{
    size_t characters = 0;
    for (size_t i = 0; i < value.size(); ++i) {
        // UTF-8 continuation bytes have the form 10xxxxxx, so they never count as a start. The cut
        // falls where character 2048 would begin, which leaves the one before it whole.
        const bool startsCharacter = (static_cast<unsigned char>(value[i]) & 0xC0) != 0x80;
        if (startsCharacter && ++characters > IniFile::kMaxValueLength)
            return value.substr(0, i);
    }
    return value;
}

std::string readLanguageBytes(const std::string& path, const platform::SaveCalls& calls)
{
    try {
        return platform::readWholeFile(path, IniFile::kMaxFileBytes, calls);
    } catch (const platform::FileTooLarge&) {
        // Rethrown as an IoError, which readString answers with the fallback.
        throw IoError(IoError::Kind::TooLarge, "Language file too large");
    }
}

// The value's bytes as the file holds them, or nothing when the section or key is missing.
std::optional<std::string_view> findIniValue(std::string_view text, std::string_view section,
                                             std::string_view key)
{
    // Left in place, the byte order mark would hide a '[' that opens the first line, and that
    // section would not be found.
    if (text.starts_with("\xEF\xBB\xBF"))
        text.remove_prefix(3);
    bool inSection = false;
    while (!text.empty()) {
        const std::string_view line = trimmed(takeLine(text));

        if (line.starts_with('[')) {
            const size_t close = line.find(']');
            // A header without ']' ends the current section and opens none. In "[ Main ]" the
            // bracket is at 7, so six characters are taken and trimmed to "Main".
            inSection = close != std::string_view::npos &&
                        sameName(trimmed(line.substr(1, close - 1)), section);
            continue;
        }
        const size_t eq = line.find('=');
        // The first '=' splits the line: "a=b=c" gives "b=c" for "a". The first matching key wins
        // over later duplicates. Trimming comes before unquoting, so blanks inside quotes survive.
        if (inSection && eq != std::string_view::npos && sameName(trimmed(line.substr(0, eq)), key))
            return limited(unquoted(trimmed(line.substr(eq + 1))));
    }
    return std::nullopt;
}

} // namespace

std::string lookupIniValue(std::string_view text, std::string_view section, std::string_view key,
                           const std::string& fallback)
{
    const std::optional<std::string_view> value = findIniValue(text, section, key);
    // A key present with an empty value gives an empty string, not the fallback.
    return value ? std::string(*value) : fallback;
}

std::string IniFile::readString(const std::string& section, const std::string& key,
                                const std::string& fallback) const
{
    // Out of memory counts as a file that cannot be read: a caption must never fail.
    try {
        const std::string text = readLanguageBytes(path_, *calls_);
        const std::optional<std::string_view> value = findIniValue(text, section, key);
        if (!value)
            return fallback;
        return platform::decideEncoding(text, platform::userLocale()).toUtf8(*value);
    } catch (const IoError&) {
        return fallback;
    } catch (const std::bad_alloc&) {
        return fallback;
    }
}

} // namespace nivordo
