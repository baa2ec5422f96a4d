// SPDX-FileCopyrightText: The Nivordo developers
// SPDX-License-Identifier: MIT
#pragma once

#include "platform/runtime/text_encoding.h"
#include "words/dictionary.h"

#include <string>
#include <string_view>
#include <vector>

namespace nivordo {

/// The language each side of a list is spoken in, as lower-case ISO 639-1 codes ("en", "de",
/// "ru"). `left` is the left part of a line (before the separator, WordPair element kLeftPart),
/// which the question shows unless the drill is reversed.
struct SideLanguages {
    std::string left;
    std::string right;
    bool operator==(const SideLanguages&) const = default;
};

/// The languages of a list, guessed for each side in turn:
/// - from `fileName` (a path or a bare name) when it names two languages, in either order of
///   the sides: "english-german.txt", "deutsch-englisch.txt", "en-de.txt", "english_french",
///   the names in the eleven interface languages, and their ISO codes;
/// - otherwise from the script of that side's words where it says one language clearly:
///   Cyrillic is Russian (Ukrainian when the words have letters only Ukrainian writes, or the
///   interface is Ukrainian), Greek is Greek, and so on; Latin says no one language;
/// - otherwise `interfaceLanguage` (an ISO code, see languageOfInterface()).
/// `entries` are the table's first `count` entries as its file holds them (bytes), decoded by
/// `encoding`: a WordStore's Words, WordCount and encoding(). Only the first few hundred are
/// looked at, so a guess costs the same for any list.
SideLanguages guessSideLanguages(std::string_view fileName, const std::vector<WordPair>& entries,
                                 int count, std::string_view interfaceLanguage,
                                 const platform::TextEncoding& encoding = {});

/// The ISO code of the language a language file ("german", "russian", a user's own) is
/// written in, by its name; "en" for a name that is no language this program knows.
std::string languageOfInterface(std::string_view langName);

/// The languages this program knows by name, by their ISO codes: those of the eleven interface
/// files, in their files' order, then Greek.
const std::vector<std::string>& knownLanguages();

} // namespace nivordo
