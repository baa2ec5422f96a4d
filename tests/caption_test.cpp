// SPDX-FileCopyrightText: The Nivordo developers
// SPDX-License-Identifier: MIT
#include "lang/captions.h"
#include "lang/desktop_language.h"
#include "lang/ini_file.h"
#include "tests/support/named_rows.h"
#include "tests/support/temp_dir_test.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <string>
#include <vector>

namespace nivordo {
namespace {

using test::PrintTo;

using test::TempDir;
using test::writeBytes;

/// A language named after its file in the temporary folder, as applying a language binds it.
Language languageFile(const TempDir& dir, const std::string& name)
{
    // The name serves twice: as the section ReadCaption looks for and as the file's name in the
    // folder, so a test writing to "german" has to head its entries [german]. The file need not
    // exist yet when the language is bound.
    return Language{name, IniFile(dir.file(name), platform::SaveCalls::real())};
}

// One row per test. gtest accepts only ASCII letters, digits and underscores in a generated test
// name and wants each one unique, so row names keep to that.
struct LookupCase {
    const char* name;
    std::string file;
    std::string key;
    // Equal to the key in the rows where the lookup finds nothing usable.
    std::string caption;
};

// Every row is looked up in section german. Blanks around a value go first, then one matching pair
// of quotes: "=  Los  " gives "Los", while "=' Los '" keeps its inner blanks. A quote without its
// partner is part of the value. A value that is empty after this, such as '', gives the key. The
// value starts after the first equals sign, so "Start=a=b" gives "a=b". When adding bytes as \x
// escapes, end the literal before a following hex digit, since the escape would swallow it.
const LookupCase kLookups[] = {
    {"found", "[german]\r\nStart=Los\r\n", "Start", "Los"},
    {"lf_lines", "[german]\nStart=Los\nStop=Halt\n", "Stop", "Halt"},
    {"no_final_line_end", "[german]\r\nStart=Los", "Start", "Los"},
    {"empty_value", "[german]\r\nStart=\r\n", "Start", "Start"},
    {"blank_value", "[german]\r\nStart=   \r\n", "Start", "Start"},
    {"missing_key", "[german]\r\nStop=Halt\r\n", "Start", "Start"},
    {"missing_section", "[french]\r\nStart=Commencer\r\n", "Start", "Start"},
    {"no_section_line", "Start=Los\r\n", "Start", "Start"},
    {"empty_file", "", "Start", "Start"},
    {"section_case", "[GerMAN]\r\nStart=Los\r\n", "Start", "Los"},
    {"key_case", "[german]\r\nsTART=Los\r\n", "Start", "Los"},
    {"blanks_around_names_and_value", "  [ german ]  \r\n \t Start \t=  Los  \t\r\n", "Start",
     "Los"},
    {"blanks_inside_value_kept", "[german]\r\nStart= Los  jetzt \r\n", "Start", "Los  jetzt"},
    {"single_quotes_removed", "[german]\r\nStart='Los'\r\n", "Start", "Los"},
    {"double_quotes_removed", "[german]\r\nStart=\"Los\"\r\n", "Start", "Los"},
    {"quotes_keep_inner_blanks", "[german]\r\nStart=' Los '\r\n", "Start", " Los "},
    {"quoted_empty_value_gives_key", "[german]\r\nStart=''\r\n", "Start", "Start"},
    {"unmatched_quotes_kept", "[german]\r\nStart='Los\"\r\n", "Start", "'Los\""},
    {"opening_quote_only_kept", "[german]\r\nStart='Los\r\n", "Start", "'Los"},
    {"closing_quote_only_kept", "[german]\r\nStart=Los'\r\n", "Start", "Los'"},
    {"lone_quote_kept", "[german]\r\nStart=\"\r\n", "Start", "\""},
    {"equals_in_value", "[german]\r\nStart=a=b\r\n", "Start", "a=b"},
    {"dots_in_key", "[german]\r\nLoad...=Laden...\r\n", "Load...", "Laden..."},
    {"first_of_two_wins", "[german]\r\nStart=Los\r\nStart=Anfang\r\n", "Start", "Los"},
    {"other_sections_ignored",
     "[french]\r\nStart=Commencer\r\nStop=Arr\xC3\xAAt\r\n[german]\r\nStart=Los\r\n[french]"
     "\r\nStop=Fin\r\n",
     "Start", "Los"},
    {"key_only_in_other_section", "[german]\r\nStart=Los\r\n[french]\r\nStop=Arr\xC3\xAAt\r\n",
     "Stop", "Stop"},
    {"section_ends_at_next_section", "[german]\r\n[english]\r\nStart=Go\r\n", "Start", "Start"},
    {"comment_line_is_no_key", "[german]\r\n;Start=Nein\r\nStart=Los\r\n", "Start", "Los"},
    {"line_without_equals_skipped", "[german]\r\nStart\r\nStart=Los\r\n", "Start", "Los"},
    {"utf8_value",
     "[german]\r\nStart=\xD0\x9F\xD1\x83\xD1\x81\xD0\xBA \xE2\x82\xAC \xF0\x9F\x9A\x80\r\n",
     "Start", "\xD0\x9F\xD1\x83\xD1\x81\xD0\xBA \xE2\x82\xAC \xF0\x9F\x9A\x80"},
    {"utf8_bom", "\xEF\xBB\xBF[german]\r\nStart=Los\r\n", "Start", "Los"},
};

class CaptionLookup : public test::TempDirTableTest<LookupCase> {};

TEST_P(CaptionLookup, ReadCaption)
{
    // The file must be called "german", because the section searched for is the file's name.
    writeBytes(dir.file("german"), GetParam().file);
    const Language language = languageFile(dir, "german");
    EXPECT_EQ(language.ReadCaption(GetParam().key), GetParam().caption);
}

// Without this the TEST_P body would run for no row. The last argument replaces gtest's default
// numbering of the rows, so that a failure can be told by its name.
INSTANTIATE_TEST_SUITE_P(Table, CaptionLookup, ::testing::ValuesIn(kLookups), test::rowName);

class Captions : public test::TempDirTest {};

// The section is compared with the whole file name, extension included and case ignored. The same
// [german] text therefore works in "german" but not in "german2" or "german.ini".
TEST_F(Captions, SectionMustMatchTheFileName)
{
    const std::string text = "[german]\r\nStart=Los\r\n";
    writeBytes(dir.file("german"), text);
    writeBytes(dir.file("german2"), text);
    writeBytes(dir.file("german.ini"), text);
    EXPECT_EQ(languageFile(dir, "german").ReadCaption("Start"), "Los");
    EXPECT_EQ(languageFile(dir, "german2").ReadCaption("Start"), "Start");
    EXPECT_EQ(languageFile(dir, "german.ini").ReadCaption("Start"), "Start");

    // Replaces the text written above; [German.INI] now matches "german.ini" in full except for
    // case.
    writeBytes(dir.file("german.ini"), "[German.INI]\r\nStart=Los\r\n");
    EXPECT_EQ(languageFile(dir, "german.ini").ReadCaption("Start"), "Los");
}

TEST_F(Captions, FallsBackToTheKey)
{
    writeBytes(dir.file("german"), "[german]\r\nStart=Los\r\n");
    EXPECT_EQ(Language{}.ReadCaption("Start"), "Start") << "no reader bound";
    // The extra parentheses are needed: the preprocessor splits macro arguments at commas inside
    // braces, but not at those inside parentheses.
    EXPECT_EQ((Language{"german", std::nullopt}.ReadCaption("Start")), "Start")
        << "no reader bound";
    EXPECT_EQ(languageFile(dir, "missing").ReadCaption("Start"), "Start") << "missing file";
    // The file exists and holds Start=Los, so the empty name alone causes the fallback.
    EXPECT_EQ((Language{"", IniFile(dir.file("german"), platform::SaveCalls::real())}.ReadCaption(
                  "Start")),
              "Start")
        << "empty language name";
    // On Linux a folder can be opened for reading and fails only when read, so this failure can
    // come at a later step than that of a missing file.
    EXPECT_EQ(
        (Language{"german", IniFile(dir.path().string(), platform::SaveCalls::real())}.ReadCaption(
            "Start")),
        "Start")
        << "folder instead of a file";
    EXPECT_EQ((Language{"german", IniFile("", platform::SaveCalls::real())}.ReadCaption("Start")),
              "Start")
        << "empty path";
}

// A text the program adds has a key of its own: every fallback gives its English instead.
TEST_F(Captions, AddedTextsFallBackToTheirEnglish)
{
    // Each call overwrites the same file and binds it anew, so the last text written stays in
    // place for the checks after it.
    const auto lookup = [&](const std::string& file) {
        writeBytes(dir.file("german"), file);
        return languageFile(dir, "german").text(Text::DrillStarted);
    };
    EXPECT_EQ(lookup("[german]\r\nDrillStarted=Abfrage gestartet.\r\n"), "Abfrage gestartet.");
    EXPECT_EQ(lookup("[german]\r\nDrillStarted=\r\n"), "Drill started.") << "empty value";
    EXPECT_EQ(lookup("[german]\r\nStart=Los\r\n"), "Drill started.") << "missing key";
    EXPECT_EQ(lookup("[german2]\r\nDrillStarted=Los\r\n"), "Drill started.") << "other section";
    EXPECT_EQ(Language{}.text(Text::DrillStarted), "Drill started.") << "no reader bound";
    // A caption's key is its English, as before.
    EXPECT_EQ(lookup("[german]\r\n"), "Drill started.");
    // The file now holds only the bare [german] line from the last lookup, so "Load..." comes from
    // the fallback.
    EXPECT_EQ(languageFile(dir, "german").text(Text::Load), "Load...");
    // ReadCaption knows only the key it is given and hands that back; it takes text() to turn a
    // missing DrillStarted into "Drill started.".
    EXPECT_EQ(languageFile(dir, "german").ReadCaption("DrillStarted"), "DrillStarted");
}

// An error's first line: a failed system call in the message table's English whatever the
// language file holds, the program's own errors in the language, or in English where it has
// no text for them.
TEST_F(Captions, ErrorTexts)
{
    using Kind = IoError::Kind;
    // "File not found" has an entry here on purpose: the first row below shows that a failed
    // system call ignores it. KeptChanging has none, so its row expects English from both
    // languages.
    writeBytes(dir.file("german"),
               "[german]\r\nFile not found=Datei fehlt\r\n"
               "SaveLocked=Gesperrt\r\nTooManyWords=Zu viele, höchstens %1\r\n");
    const Language german = languageFile(dir, "german");
    const Language none;
    struct Row {
        IoError error;
        const char* inGerman;
        const char* inEnglish;
    };
    // ENOSPC is 28 on Linux, and the row expects that number in the text, so it holds only where
    // errno has this value. In the TooManyWords row "10000" takes the place of %1 in both
    // languages. The TooLarge error brings its own wording, which both return unchanged. No
    // expected text contains the path given to fromErrno.
    const Row rows[] = {
        {IoError::fromErrno(ENOENT, dir.file("missing.txt")), "File not found", "File not found"},
        {IoError::fromErrno(ENOSPC, dir.file("words.txt")), "I/O error 28", "I/O error 28"},
        {IoError(Kind::SaveLocked), "Gesperrt",
         "Another save holds this list: nothing was written"},
        {IoError(Kind::KeptChanging), "The list kept changing during the save: try again",
         "The list kept changing during the save: try again"},
        {textError(Kind::TooManyWords, Text::TooManyWords, "10000"), "Zu viele, höchstens 10000",
         "Too many words: a dictionary holds at most 10000"},
        {textError(Kind::Utf16, Text::Utf16Dictionary),
         "Unicode (UTF-16) dictionary: save it as UTF-8",
         "Unicode (UTF-16) dictionary: save it as UTF-8"},
        {IoError(Kind::TooLarge, "Language file too large"), "Language file too large",
         "Language file too large"},
    };
    for (const Row& row : rows) {
        // Both checks below share their lines across all rows; the trace tells which error failed.
        SCOPED_TRACE(row.error.what());
        EXPECT_EQ(german.errorText(row.error), row.inGerman);
        EXPECT_EQ(none.errorText(row.error), row.inEnglish);
    }
}

// Each mark once, in one pass: what an argument holds is never filled in again.
TEST(FilledIn, EachMarkByItsArgument)
{
    using Arguments = std::vector<std::string>;
    // Marks may come in any order, and %3 stays as written because there is no third argument.
    EXPECT_EQ(filledIn("%2 before %1, %3", Arguments{"one", "two"}), "two before one, %3");
    // The first argument itself contains %2. A second pass over the result would turn "/tmp/100%2"
    // into "/tmp/100cause".
    EXPECT_EQ(filledIn("%1: %2", Arguments{"/tmp/100%2", "cause"}), "/tmp/100%2: cause");
    // Only the first %1 is filled; the repeated one stays.
    EXPECT_EQ(filledIn("%1 and %1", "x"), "x and %1");
    // A percent sign at the very end has no digit after it and is kept.
    EXPECT_EQ(filledIn("50%", Arguments{"x"}), "50%");
}

TEST_F(Captions, FileIsReadAgainAtEveryLookup)
{
    const std::string path = dir.file("german");
    // Bound before the file exists, and the same object is used throughout: a caption kept from an
    // earlier lookup would make a later check fail.
    const Language language = languageFile(dir, "german");
    writeBytes(path, "[german]\r\nStart=Los\r\n");
    EXPECT_EQ(language.ReadCaption("Start"), "Los");
    writeBytes(path, "[german]\r\nStart=Anfang\r\n");
    EXPECT_EQ(language.ReadCaption("Start"), "Anfang");
    std::filesystem::remove(path);
    // With the file gone the key comes back, not the last value read, "Anfang".
    EXPECT_EQ(language.ReadCaption("Start"), "Start");
    writeBytes(path, "[german]\r\nStart=Wieder da\r\n");
    EXPECT_EQ(language.ReadCaption("Start"), "Wieder da");
}

// Values are cut after 2047 characters, counted as UTF-8 and never split inside one.
TEST_F(Captions, LongValuesAreCut)
{
    const std::string ae = "\xC3\xA4";       // 2 bytes
    const std::string euro = "\xE2\x82\xAC"; // 3 bytes
    const std::string rocket = "\xF0\x9F\x9A\x80";
    // std::string's own repeat constructor takes a single char, which cannot hold these multi-byte
    // characters.
    const auto repeat = [](const std::string& s, size_t n) {
        std::string r;
        for (size_t i = 0; i < n; ++i)
            r += s;
        return r;
    };
    struct Row {
        const char* name;
        std::string value;
        std::string caption;
    };
    // The limit counts characters, not bytes: 2046 letters and one two-byte character make 2048
    // bytes but 2047 characters, so all stay and only the "b" is dropped. A four-byte character
    // counts once too, so 2047 of them, 8188 bytes, remain. In the quoted row the quotes come off
    // before the cut; cutting first would leave the opening quote and 2046 letters.
    const Row rows[] = {
        {"2046 ascii", std::string(2046, 'a'), std::string(2046, 'a')},
        {"2047 ascii", std::string(2047, 'a'), std::string(2047, 'a')},
        {"2048 ascii", std::string(2048, 'a'), std::string(2047, 'a')},
        {"5000 ascii", std::string(5000, 'a'), std::string(2047, 'a')},
        {"two-byte character at the end", std::string(2046, 'a') + ae + "b",
         std::string(2046, 'a') + ae},
        {"two-byte character past the end", std::string(2047, 'a') + ae, std::string(2047, 'a')},
        {"all two-byte", repeat(ae, 3000), repeat(ae, 2047)},
        {"all three-byte", repeat(euro, 2100), repeat(euro, 2047)},
        {"all four-byte", repeat(rocket, 2048), repeat(rocket, 2047)},
        {"quoted", "'" + std::string(3000, 'q') + "'", std::string(2047, 'q')},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        writeBytes(dir.file("german"), "[german]\r\nStart=" + row.value + "\r\n");
        const std::string caption = languageFile(dir, "german").ReadCaption("Start");
        // Comparing sizes as well gives a short message for values too long to compare by eye.
        EXPECT_EQ(caption.size(), row.caption.size());
        EXPECT_EQ(caption, row.caption);
    }
}

TEST(LookupIniValue, FallbackWhenMissing)
{
    EXPECT_EQ(lookupIniValue("[s]\nk=v\n", "s", "k", "fb"), "v");
    EXPECT_EQ(lookupIniValue("[s]\nk=v\n", "s", "x", "fb"), "fb");
    EXPECT_EQ(lookupIniValue("[s]\nk=v\n", "t", "k", "fb"), "fb");
    // A key present with an empty value gives "" here, not the fallback. ReadCaption differs: for
    // an empty value it gives the key.
    EXPECT_EQ(lookupIniValue("[s]\nk=\n", "s", "k", "fb"), "");
}


// The first start's language, from the locale as LC_ALL, LC_MESSAGES or LANG names it.
struct DesktopLanguageCase {
    const char* name;
    std::string locale;
    std::vector<std::string> files; // the "langs" folder
    // Empty when neither the locale's language nor english has a file in the folder.
    std::string expected;
};

// Must stay above the table below, which copies it during start-up: such objects are initialized
// in the order they are defined within a file.
const std::vector<std::string> kShippedFiles = {"english", "german", "french", "portuguese"};

// Only the language code before the territory, encoding and modifier decides:
// "de_AT.ISO-8859-15@euro" counts as "de". The code must match in full, so "dea_XX" is not German.
// A language without a file gives english, and if that is missing too, an empty name, even when
// other languages are present.
const DesktopLanguageCase kDesktopLanguages[] = {
    {"german_utf8", "de_DE.UTF-8", kShippedFiles, "german"},
    {"language_alone", "fr", kShippedFiles, "french"},
    {"territory_and_modifier", "de_AT.ISO-8859-15@euro", kShippedFiles, "german"},
    {"brazil_is_portuguese", "pt_BR.UTF-8", kShippedFiles, "portuguese"},
    {"no_file_for_it", "ja_JP.UTF-8", kShippedFiles, "english"},
    {"c_locale", "C.UTF-8", kShippedFiles, "english"},
    {"posix", "POSIX", kShippedFiles, "english"},
    {"nothing_set", "", kShippedFiles, "english"},
    {"code_is_not_a_prefix", "dea_XX", kShippedFiles, "english"},
    {"its_file_removed", "de_DE.UTF-8", {"english", "french"}, "english"},
    {"no_english_either", "ja_JP.UTF-8", {"german"}, ""},
    {"no_languages_at_all", "de_DE.UTF-8", {}, ""},
};

class DesktopLanguage : public test::TempDirTableTest<DesktopLanguageCase> {};

TEST_P(DesktopLanguage, ChosenFromTheLocale)
{
    const DesktopLanguageCase& c = GetParam();
    for (const std::string& file : c.files)
        dir.write("langs/" + file, "[" + file + "]\n");
    // A folder among the files must not change the choice in any row. Creating it also creates
    // "langs" itself, which the row without files would otherwise lack.
    std::filesystem::create_directories(dir.file("langs/german2"));
    EXPECT_EQ(desktopLanguageFile(dir.file("langs"), c.locale), c.expected);
}

INSTANTIATE_TEST_SUITE_P(Table, DesktopLanguage, ::testing::ValuesIn(kDesktopLanguages),
                         test::rowName);

TEST_F(Captions, StartLanguageIsTheRememberedOneElseTheDesktops)
{
    dir.write("langs/german", "[german]\n");
    // Only "german" exists, yet the remembered "french" is returned: a remembered name is not
    // checked against the folder.
    EXPECT_EQ(startLanguageFile(dir.file("langs"), "french", "de_DE.UTF-8"), "french");
    // An empty remembered name means there is none, so the locale decides.
    EXPECT_EQ(startLanguageFile(dir.file("langs"), "", "de_DE.UTF-8"), "german");
}

TEST_F(Captions, AFolderIsNoLanguageFile)
{
    // The name fits the locale, but a folder does not count as its file, and with no english file
    // to fall back on the result is empty.
    std::filesystem::create_directories(dir.file("langs/german"));
    EXPECT_EQ(desktopLanguageFile(dir.file("langs"), "de_DE.UTF-8"), "");
}

} // namespace
} // namespace nivordo
