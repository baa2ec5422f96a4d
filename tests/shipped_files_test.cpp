// SPDX-FileCopyrightText: The Nivordo developers
// SPDX-License-Identifier: MIT
// The language files and word lists that ship with the program, read the way the program reads
// them.
#include "lang/captions.h"
#include "lang/ini_file.h"
#include "lang/texts.h"
#include "tests/support/temp_folder.h"
#include "words/dictionary.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace nivordo {
namespace {

namespace fs = std::filesystem;

const fs::path kSource = NIVORDO_SOURCE_DIR;

// Translations that a native interface really spells like the English.
const std::set<std::pair<std::string, std::string>> kSameAsEnglish = {
    {"italian", "File"},    {"dutch", "Help"}, {"french", "Menu"}, {"italian", "Menu"},
    {"portuguese", "Menu"}, {"dutch", "Menu"}, {"polish", "Menu"}, {"french", "QuestionCard"},
    // Esperanto's name is its own in most languages.
    {"dutch", "LanguageEo"}, {"german", "LanguageEo"}, {"esperanto", "LanguageEo"},
    {"italian", "LanguageEo"}, {"polish", "LanguageEo"}, {"portuguese", "LanguageEo"},
    {"spanish", "LanguageEo"},
};

bool isKnownKey(const std::string& key)
{
    return std::ranges::any_of(kTexts, [&key](const TextEntry& entry) { return entry.key == key; });
}

// The "%1" and "%2" that the program fills in, in order of number.
std::string placeholders(const std::string& text)
{
    std::string found;
    for (const char* mark : {"%1", "%2"})
        if (text.find(mark) != std::string::npos)
            found += mark;
    return found;
}

// The file's lines without their LF or CR LF ends.
std::vector<std::string> linesOf(const std::string& text)
{
    std::vector<std::string> lines;
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos)
            end = text.size();
        std::string line = text.substr(start, end - start);
        if (line.ends_with('\r'))
            line.pop_back();
        lines.push_back(std::move(line));
        start = end + 1;
    }
    return lines;
}

bool isUtf8(const std::string& text)
{
    for (size_t i = 0; i < text.size();) {
        const auto lead = static_cast<unsigned char>(text[i]);
        const size_t length = lead < 0x80           ? 1
                              : (lead >> 5) == 0x6  ? 2
                              : (lead >> 4) == 0xE  ? 3
                              : (lead >> 3) == 0x1E ? 4
                                                    : 0;
        if (length == 0 || i + length > text.size())
            return false;
        for (size_t k = 1; k < length; ++k)
            if ((static_cast<unsigned char>(text[i + k]) & 0xC0) != 0x80)
                return false;
        i += length;
    }
    return true;
}

TEST(ShippedLanguages, TheExpectedLanguagesAreThere)
{
    const std::vector<std::string> names = test::namesIn(kSource / "langs");
    for (const char* name : {"english", "german", "french", "spanish", "italian", "portuguese",
                             "dutch", "polish", "russian", "ukrainian", "esperanto"})
        EXPECT_TRUE(std::ranges::count(names, name) == 1) << name;
}

class ShippedLanguage : public ::testing::TestWithParam<std::string> {
protected:
    const std::string name = GetParam();
    const fs::path path = kSource / "langs" / name;
};

TEST_P(ShippedLanguage, SectionNamedAfterTheFileAndOnlyKnownKeys)
{
    const std::string text = test::readBytes(path);
    EXPECT_TRUE(isUtf8(text));
    EXPECT_FALSE(text.starts_with("\xEF\xBB\xBF")) << "no byte-order mark";
    const std::vector<std::string> lines = linesOf(text);
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines[0], "[" + name + "]");
    std::set<std::string> seen;
    for (size_t i = 1; i < lines.size(); ++i) {
        SCOPED_TRACE(lines[i]);
        const size_t eq = lines[i].find('=');
        ASSERT_NE(eq, std::string::npos);
        const std::string key = lines[i].substr(0, eq);
        EXPECT_TRUE(isKnownKey(key)) << "unknown key";
        EXPECT_TRUE(seen.insert(key).second) << "key twice";
    }
}

// The key a caption's "&" chooses: the character after a lone "&" ("&&" shows one "&").
std::optional<std::string> markedKey(const std::string& caption)
{
    for (size_t at = caption.find('&'); at != std::string::npos && at + 1 < caption.size();
         at = caption.find('&', at + 2)) {
        if (caption[at + 1] != '&') {
            // One character, however many bytes UTF-8 gives it.
            size_t end = at + 2;
            while (end < caption.size() && (static_cast<unsigned char>(caption[end]) & 0xC0) == 0x80)
                ++end;
            return caption.substr(at + 1, end - at - 1);
        }
    }
    return std::nullopt;
}

// Every menu and menu item can be reached from the keyboard: each caption either marks its key
// with "&", or has a Latin letter or digit that no earlier caption of its menu level took, which
// the menu then underlines by itself.
TEST_P(ShippedLanguage, EveryMenuCaptionHasAnAccessKey)
{
    Language language;
    language.LangName = name;
    language.LangIni.emplace(path.string(), platform::SaveCalls::real());
    const std::vector<std::vector<std::string>> levels = {{"File", "Help", "Speech"},
                                                          {"Load...", "Language...", "Quit", "Save as audio..."},
                                                          {"About..."},
                                                          {"Speak", "Speech languages..."}};
    for (const std::vector<std::string>& level : levels) {
        std::set<std::string> taken;
        for (const std::string& key : level) {
            const std::string caption = language.ReadCaption(key);
            SCOPED_TRACE(caption);
            if (const auto marked = markedKey(caption)) {
                EXPECT_TRUE(taken.insert(*marked).second) << "key taken twice in one menu";
                continue;
            }
            const auto free = std::ranges::find_if(caption, [&taken](char c) {
                return std::isalnum(static_cast<unsigned char>(c)) &&
                       (c & 0x80) == 0 && !taken.contains(std::string(1, char(std::tolower(c))));
            });
            ASSERT_NE(free, caption.end()) << "no access key";
            taken.insert(std::string(1, char(std::tolower(*free))));
        }
    }
}

// Every key the program looks up: the captions and every text it adds.
TEST_P(ShippedLanguage, EveryTextIsTranslated)
{
    Language language;
    language.LangName = name;
    language.LangIni.emplace(path.string(), platform::SaveCalls::real());
    for (const TextEntry& entry : kTexts) {
        SCOPED_TRACE(entry.key);
        // Present with a value of its own, not found through a fallback.
        const std::string value = language.LangIni->readString(name, entry.key, "\x01missing");
        EXPECT_NE(value, "\x01missing");
        EXPECT_FALSE(value.empty());
        const std::string key = entry.key;
        // An ellipsis only where more input follows: About opens none.
        EXPECT_EQ(value.ends_with("..."), key.ends_with("...") && key != "About...");
        const std::string text = language.text(entry.id);
        EXPECT_EQ(text, value);
        EXPECT_EQ(placeholders(text), placeholders(entry.english))
            << "fills in what the program gives";
        if (name == "english") {
            EXPECT_EQ(text, key == "About..." ? "About" : entry.english);
        } else if (!kSameAsEnglish.contains({name, key})) {
            EXPECT_NE(text, entry.english) << "falls back to English";
        }
    }
}

std::vector<std::string> languageFiles()
{
    return test::namesIn(kSource / "langs");
}

INSTANTIATE_TEST_SUITE_P(Each, ShippedLanguage, ::testing::ValuesIn(languageFiles()),
                         [](const auto& info) { return info.param; });

class ShippedDictionary : public ::testing::TestWithParam<std::string> {
protected:
    const fs::path path = kSource / "dictionaries" / GetParam();
};

TEST_P(ShippedDictionary, ReadsAsAtLeast200Entries)
{
    WordStore store;
    store.readDictionary(path.string(), true, platform::SaveCalls::real());
    EXPECT_EQ(store.Separator, ';');
    EXPECT_GE(store.WordCount, 200);
    for (int i = 0; i < store.WordCount; ++i) {
        EXPECT_FALSE(store.Words[i][kLeftPart].empty()) << i;
        EXPECT_FALSE(store.Words[i][kRightPart].empty()) << i;
    }
}

// Stored byte for byte as a save writes them, so that a Delete in a checkout or in a user's
// copy changes the deleted line and nothing else.
TEST_P(ShippedDictionary, StoredAsASaveWritesIt)
{
    const std::string text = test::readBytes(path);
    EXPECT_FALSE(text.starts_with("\xEF\xBB\xBF")) << "no byte-order mark";
    ASSERT_TRUE(text.starts_with(";\r\n")) << "line 1 holds the separator alone";
    ASSERT_TRUE(text.ends_with("\r\n")) << "the last line ends in CR LF";
    size_t line = 1;
    for (size_t at = 0; at < text.size(); ++at) {
        if (text[at] == '\n') {
            EXPECT_TRUE(at > 0 && text[at - 1] == '\r') << "a bare LF ends line " << line;
            EXPECT_FALSE(at + 2 < text.size() && text[at + 1] == '\r' && text[at + 2] == '\n')
                << "an empty line after line " << line;
            ++line;
        } else if (text[at] == '\r') {
            EXPECT_TRUE(at + 1 < text.size() && text[at + 1] == '\n')
                << "a lone CR in line " << line;
        }
    }
    WordStore store;
    store.parseDictionary(text, false);
    EXPECT_TRUE(store.serialize() == text) << "a save would write other bytes";
}

TEST_P(ShippedDictionary, OnePairALineWithoutDuplicates)
{
    const std::string text = test::readBytes(path);
    EXPECT_TRUE(isUtf8(text));
    const std::vector<std::string> lines = linesOf(text);
    ASSERT_GE(lines.size(), 2u);
    EXPECT_EQ(lines[0], ";");

    std::set<std::string> lefts, rights;
    for (size_t i = 1; i < lines.size(); ++i) {
        const std::string& line = lines[i];
        SCOPED_TRACE(line);
        const size_t at = line.find(';');
        ASSERT_NE(at, std::string::npos) << "line " << i + 1 << " has no separator";
        EXPECT_EQ(line.find(';', at + 1), std::string::npos) << "a second separator";
        const std::string left = line.substr(0, at), right = line.substr(at + 1);
        EXPECT_FALSE(left.empty());
        EXPECT_FALSE(right.empty());
        for (const std::string& part : {left, right})
            EXPECT_TRUE(part.find_first_of(" \t") != 0 &&
                        part.find_last_of(" \t") != part.size() - 1)
                << "blank at an end of '" << part << "'";
        // Unique both ways, so that a card asked in either direction has one answer.
        EXPECT_TRUE(lefts.insert(left).second) << "duplicate '" << left << "'";
        EXPECT_TRUE(rights.insert(right).second) << "duplicate '" << right << "'";
    }
}

// Where an article leaves a noun's gender or number unseen, a marker after the noun shows it.
struct NounMarkers {
    std::vector<std::string> articles; // the articles after which a marker may stand
    std::vector<std::string> forms;    // the list's markers, each after one blank
    bool alwaysHidden;                 // whether these articles never show the gender
};

const std::map<std::string, NounMarkers> kNounMarkers = {
    {"english-german.txt", {{"die "}, {"(pl)"}, false}},
    {"english-french.txt", {{"l'", "les "}, {"(m)", "(f)"}, true}},
    {"english-spanish.txt", {{"el "}, {"(f)"}, false}},
    {"english-russian.txt", {{}, {}, false}},
};

TEST_P(ShippedDictionary, NounsMarkedWhereTheArticleHidesTheGender)
{
    const NounMarkers& rule = kNounMarkers.at(GetParam());
    const std::vector<std::string> lines = linesOf(test::readBytes(path));
    for (size_t i = 1; i < lines.size(); ++i) {
        SCOPED_TRACE(lines[i]);
        // A verb's brackets name what it governs, as "нуждаться (в)" does; no gender.
        if (lines[i].starts_with("to "))
            continue;
        const std::string right = lines[i].substr(lines[i].find(';') + 1);
        const bool afterArticle = std::ranges::any_of(
            rule.articles, [&](const std::string& article) { return right.starts_with(article); });
        const size_t open = right.rfind(" (");
        if (open == std::string::npos || !right.ends_with(')')) {
            EXPECT_FALSE(afterArticle && rule.alwaysHidden) << "no gender marker";
            continue;
        }
        EXPECT_TRUE(std::ranges::count(rule.forms, right.substr(open + 1)) == 1) << "marker form";
        EXPECT_TRUE(afterArticle) << "a marker where the article shows the gender";
    }
}

INSTANTIATE_TEST_SUITE_P(
    Each, ShippedDictionary,
    ::testing::Values("english-german.txt", "english-french.txt", "english-spanish.txt",
                      "english-russian.txt"),
    [](const auto& info) {
        std::string name = info.param;
        std::ranges::replace_if(
            name, [](char c) { return !std::isalnum(static_cast<unsigned char>(c)); }, '_');
        return name;
    });

TEST(ShippedDictionaries, NoOtherFilesInTheFolder)
{
    EXPECT_EQ(test::namesIn(kSource / "dictionaries"),
              (std::vector<std::string>{"english-french.txt", "english-german.txt",
                                        "english-russian.txt", "english-spanish.txt"}));
}

} // namespace
} // namespace nivordo
