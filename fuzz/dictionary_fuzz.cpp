// SPDX-FileCopyrightText: The Nivordo developers
// SPDX-License-Identifier: MIT

// The dictionary reader, both variants, on any bytes: it must not crash or leak, every entry
// must be free of the bytes that end a line or the text, and writing what was read and
// reading that again must give the same table wherever the format allows it.
#include "platform/runtime/io_error.h"
#include "words/dictionary.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

using nivordo::IoError;
using nivordo::WordStore;

namespace {

[[noreturn]] void broken(const char* what, bool skipEmptyLines)
{
    std::fprintf(stderr, "dictionary_fuzz: %s (skip empty lines: %s)\n", what,
                 skipEmptyLines ? "on" : "off");
    std::abort();
}

// Where the written file cannot read back as the same table, by the format's own rules:
// - separator LF: line 1 becomes LF CR LF, whose LF ends line 1 early, so the CR LF reads as
//   an extra empty entry, which only the skip-empty variant drops again;
// - separator 26: every written entry starts with its empty left part, so the byte 26 that
//   follows marks the end of the text and the entries are lost.
// Every other separator, CR included, must round-trip: a read entry never holds CR, LF or 26.
bool mustRoundTrip(const WordStore& store, bool skipEmptyLines)
{
    if (store.Separator == '\n')
        return skipEmptyLines;
    if (store.Separator == 26)
        return store.WordCount == 0;
    return true;
}

void check(std::string_view bytes, bool skipEmptyLines)
{
    // Reused from run to run: a fresh table is 20000 strings. Slots past WordCount may hold
    // leftovers of an earlier input; only the valid entries are compared.
    static WordStore first;
    static WordStore second;
    try {
        first.parseDictionary(bytes, skipEmptyLines);
    } catch (const IoError& error) {
        const bool utf16Mark = bytes.starts_with("\xFF\xFE") || bytes.starts_with("\xFE\xFF");
        if (error.kind() != (utf16Mark ? IoError::Kind::Utf16 : IoError::Kind::TooManyWords))
            broken("unexpected error while parsing bytes", skipEmptyLines);
        return;
    }
    if (first.WordCount < 0 || first.WordCount > WordStore::kTableSize)
        broken("WordCount out of range", skipEmptyLines);
    for (int i = 0; i < first.WordCount; ++i) {
        for (const std::string& part : first.Words[i]) {
            if (part.find_first_of(std::string_view("\r\n\x1a", 3)) != std::string::npos)
                broken("an entry holds CR, LF or 26", skipEmptyLines);
        }
        if (skipEmptyLines && first.Words[i][0].empty() && first.Words[i][1].empty() &&
            bytes.find(first.Separator, 1) == std::string_view::npos)
            broken("an empty line was kept", skipEmptyLines);
    }

    if (!mustRoundTrip(first, skipEmptyLines))
        return;
    const std::string written = first.serialize();
    try {
        second.parseDictionary(written, skipEmptyLines);
    } catch (const IoError&) {
        broken("reading the written table failed", skipEmptyLines);
    }
    if (second.Separator != first.Separator)
        broken("separator changed on the round trip", skipEmptyLines);
    if (second.WordCount != first.WordCount)
        broken("WordCount changed on the round trip", skipEmptyLines);
    for (int i = 0; i < first.WordCount; ++i) {
        if (second.Words[i] != first.Words[i])
            broken("an entry changed on the round trip", skipEmptyLines);
    }
    if (second.serialize() != written)
        broken("writing the table again gave other bytes", skipEmptyLines);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    check(bytes, false);
    check(bytes, true);
    return 0;
}
