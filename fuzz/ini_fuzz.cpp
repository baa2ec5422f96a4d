// SPDX-FileCopyrightText: The Nivordo developers
// SPDX-License-Identifier: MIT

// The INI lookup on any text, section and key: it must not crash or leak, and what it
// returns is either the fallback or a piece of one line of the text, within the value limit.
#include "lang/ini_file.h"

#include <fuzzer/FuzzedDataProvider.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

[[noreturn]] void broken(const char* what)
{
    std::fprintf(stderr, "ini_fuzz: %s\n", what);
    std::abort();
}

size_t characters(const std::string& value)
{
    size_t n = 0;
    for (const char c : value)
        n += (static_cast<unsigned char>(c) & 0xC0) != 0x80;
    return n;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzedDataProvider input(data, size);
    const std::string section = input.ConsumeRandomLengthString(64);
    const std::string key = input.ConsumeRandomLengthString(64);
    const std::string text = input.ConsumeRemainingBytesAsString();
    // Holds a byte that no lookup can return, since values never span a line end.
    const std::string fallback("\n<fallback>", 11);

    const std::string value = nivordo::lookupIniValue(text, section, key, fallback);
    if (value == fallback)
        return 0;
    if (value.find('\n') != std::string::npos)
        broken("a value spans a line end");
    if (characters(value) > nivordo::IniFile::kMaxValueLength)
        broken("a value longer than the limit");
    if (text.find(value) == std::string::npos)
        broken("a value that is not in the text");
    // The same lookup with the key's case changed finds the same value.
    std::string otherCase = key;
    for (char& c : otherCase) {
        if (c >= 'a' && c <= 'z')
            c = static_cast<char>(c - 'a' + 'A');
        else if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    }
    if (nivordo::lookupIniValue(text, section, otherCase, fallback) != value)
        broken("key lookup depends on case");
    return 0;
}
