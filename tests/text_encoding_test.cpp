// SPDX-FileCopyrightText: The Nivordo developers
// SPDX-License-Identifier: MIT
// Telling a file's encoding from its bytes, and decoding for the screen.
#include "platform/runtime/text_encoding.h"
#include "tests/support/dictionary_file.h"
#include "tests/support/language_samples.h"
#include "tests/support/named_rows.h"
#include "tests/support/scoped_environment.h"
#include "tests/support/temp_dir_test.h"
#include "words/dictionary.h"

#include <gtest/gtest.h>

namespace nivordo {
namespace {

using test::PrintTo;

using platform::decideEncoding;
using platform::TextEncoding;

// Puts the separator line in front of the sample's word list, because the first line of a list
// file names the separator. The added characters are ASCII, so they stay the same bytes in the
// samples' code pages.
std::string sampleList(const test::LanguageSample& sample)
{
    return std::string(";\n") + sample.list;
}

class LanguageSampleTest : public ::testing::TestWithParam<test::LanguageSample> {};

// Under a locale whose code page is none of the samples', so the detector alone decides.
TEST_P(LanguageSampleTest, DecidedCodePageGivesBackTheText)
{
    const std::string text = sampleList(GetParam());
    const std::string bytes = test::encodeAs(GetParam().codePage, text);
    // A sample that encodes to the same bytes would be valid UTF-8 and could show nothing about
    // the detector, so the test stops here.
    ASSERT_NE(bytes, text);
    // By the locale alone these two would give WINDOWS-1252 and WINDOWS-1258, so an answer taken
    // from the locale would show as wrong text.
    for (const char* locale : {"C", "vi_VN.UTF-8"}) {
        const TextEncoding encoding = decideEncoding(bytes, locale);
        EXPECT_FALSE(encoding.isUtf8()) << locale;
        // Compares the decoded text and not the code page's name: another page that gives the same
        // letters for these bytes is just as good an answer.
        EXPECT_EQ(encoding.toUtf8(bytes), text) << locale << ": decided " << encoding.name();
    }
}

// The locale would point to WINDOWS-1251, but valid UTF-8 has to win before the locale is asked.
TEST_P(LanguageSampleTest, TheTextItselfIsUtf8)
{
    EXPECT_TRUE(decideEncoding(sampleList(GetParam()), "ru_RU").isUtf8());
}

INSTANTIATE_TEST_SUITE_P(Samples, LanguageSampleTest, ::testing::ValuesIn(test::languageSamples()),
                         [](const auto& info) {
                             std::string name =
                                 std::string(info.param.name) + "_" + info.param.codePage;
                             // GoogleTest allows only letters, digits and underscores in these
                             // names, so WINDOWS-1251 becomes WINDOWS1251.
                             std::erase(name, '-');
                             return name;
                         });

struct DecisionCase {
    const char* name;
    std::string bytes;
    const char* locale;
    std::string expected;
};

class Decision : public ::testing::TestWithParam<DecisionCase> {};

TEST_P(Decision, Named)
{
    EXPECT_EQ(decideEncoding(GetParam().bytes, GetParam().locale).name(), GetParam().expected);
}

// The three "unsure" rows share the same bytes and differ only in locale, so the locale alone
// accounts for their different answers. In the last row the literal is split after \x81 because
// the "b" that follows would otherwise be read as one more hex digit of the escape.
const DecisionCase kDecisions[] = {
    {"empty", "", "ru_RU", "UTF-8"},
    {"ascii", ";\r\ndog;cat\r\n", "ru_RU", "UTF-8"},
    {"utf8", ";\r\n\xD0\xB4\xD0\xB0;yes\r\n", "de_DE", "UTF-8"},
    {"byte_order_mark", "\xEF\xBB\xBF;\r\n\xD0\xB4\xD0\xB0;yes\r\n", "ru_RU", "UTF-8"},
    // The mark decides even where a byte further on is no UTF-8.
    {"byte_order_mark_then_invalid", "\xEF\xBB\xBF\r\n\xE4\xE0;yes\r\n", "ru_RU", "UTF-8"},
    // Too short for the detector, which names a DOS code page: the locale settles it.
    {"unsure_russian_locale", test::encodeAs("WINDOWS-1251", ";\n\xD0\x81\xD0\xB6;hedgehog\n"),
     "ru_RU.UTF-8", "WINDOWS-1251"},
    {"unsure_german_locale", test::encodeAs("WINDOWS-1251", ";\n\xD0\x81\xD0\xB6;hedgehog\n"),
     "de_DE.UTF-8", "WINDOWS-1252"},
    {"unsure_no_locale", test::encodeAs("WINDOWS-1251", ";\n\xD0\x81\xD0\xB6;hedgehog\n"), "",
     "WINDOWS-1252"},
    // The detector is shown the lines outside ASCII, wherever in the file they stand.
    {"russian_after_many_ascii_lines",
     [] {
         // Puts 3 + 5000 * 11 = 55003 bytes of pure ASCII before the first Russian letter. A
         // detector fed only the start of the file would see nothing to decide on, and the locale
         // "C" would then give WINDOWS-1252.
         std::string text = ";\r\n";
         for (int i = 0; i < 5000; ++i)
             text += "word;Wort\r\n";
         return text + test::encodeAs("WINDOWS-1251", test::languageSamples()[0].list);
     }(),
     "C", "WINDOWS-1251"},
    {"detector_has_no_answer",
     ";\na\x81"
     "b;x\n",
     "pl_PL", "WINDOWS-1250"},
};

INSTANTIATE_TEST_SUITE_P(Cases, Decision, ::testing::ValuesIn(kDecisions), test::rowName);

// Only the language before the country counts: "uk" works without one, and "sr_RS@latin" still
// gives the Cyrillic page. The language must match as a whole, so "rus" and "r" fall to
// WINDOWS-1252 like every language without a row of its own.
TEST(WindowsCodePage, ByLanguageOfTheLocale)
{
    const std::pair<const char*, const char*> rows[] = {
        {"be_BY.UTF-8", "WINDOWS-1251"}, {"bg_BG", "WINDOWS-1251"},
        {"mk_MK", "WINDOWS-1251"},       {"ru_RU.UTF-8", "WINDOWS-1251"},
        {"sr_RS@latin", "WINDOWS-1251"}, {"uk", "WINDOWS-1251"},
        {"cs_CZ", "WINDOWS-1250"},       {"hr_HR", "WINDOWS-1250"},
        {"hu_HU", "WINDOWS-1250"},       {"pl_PL.UTF-8", "WINDOWS-1250"},
        {"ro_RO", "WINDOWS-1250"},       {"sk_SK", "WINDOWS-1250"},
        {"sl_SI", "WINDOWS-1250"},       {"sq_AL", "WINDOWS-1250"},
        {"el_GR", "WINDOWS-1253"},       {"az_AZ", "WINDOWS-1254"},
        {"tr_TR.UTF-8", "WINDOWS-1254"}, {"he_IL", "WINDOWS-1255"},
        {"ar_EG", "WINDOWS-1256"},       {"fa_IR", "WINDOWS-1256"},
        {"ur_PK", "WINDOWS-1256"},       {"et_EE", "WINDOWS-1257"},
        {"lt_LT", "WINDOWS-1257"},       {"lv_LV", "WINDOWS-1257"},
        {"vi_VN", "WINDOWS-1258"},       {"de_DE.UTF-8", "WINDOWS-1252"},
        {"fr_FR", "WINDOWS-1252"},       {"en_US.UTF-8", "WINDOWS-1252"},
        {"C", "WINDOWS-1252"},           {"C.UTF-8", "WINDOWS-1252"},
        {"POSIX", "WINDOWS-1252"},       {"", "WINDOWS-1252"},
        {"rus", "WINDOWS-1252"},         {"r", "WINDOWS-1252"},
    };
    for (const auto& [locale, page] : rows)
        EXPECT_EQ(platform::windowsCodePage(locale), page) << locale;
}

// An empty variable counts as unset: with LC_ALL "" and LC_MESSAGES "pl_PL" the answer is "pl_PL".
// With none set the result is an empty string, not an error.
TEST(UserLocale, FirstSetOfLcAllLcMessagesLang)
{
    struct Row {
        const char* all;
        const char* messages;
        const char* lang;
        const char* expected;
    };
    const Row rows[] = {
        {"ru_RU", "pl_PL", "de_DE", "ru_RU"}, {"", "pl_PL", "de_DE", "pl_PL"},
        {nullptr, nullptr, "de_DE", "de_DE"}, {"", "", "", ""},
        {nullptr, nullptr, nullptr, ""},
    };
    // Keeps unset (nullptr) apart from set but empty (""). A std::string must not be built from a
    // null pointer, hence the check.
    const auto value = [](const char* text) {
        return text ? std::optional<std::string>(text) : std::nullopt;
    };
    const test::ScopedEnvironment all("LC_ALL", std::nullopt);
    const test::ScopedEnvironment messages("LC_MESSAGES", std::nullopt);
    const test::ScopedEnvironment lang("LANG", std::nullopt);
    // Each row sets all three variables, so nothing carries over from the row before.
    for (const Row& row : rows) {
        all.set(value(row.all));
        messages.set(value(row.messages));
        lang.set(value(row.lang));
        EXPECT_EQ(platform::userLocale(), row.expected);
    }
}

// The invalid rows sit just past the limits: E0 9F BF would be U+07FF, which fits in two bytes,
// and F4 90 80 80 would be U+110000. The rows that start with "abcdefg" put a sequence across or
// right after the first eight bytes, where a check that skips ASCII in blocks could go wrong.
TEST(IsValidUtf8, WellFormedOnly)
{
    const std::pair<std::string, bool> rows[] = {
        {"", true},
        {"plain ascii, longer than one block of eight", true},
        {"\xC3\xA9", true},
        {"\xE2\x82\xAC", true},
        {"\xF0\x9F\x9A\x80", true},
        {"\xF4\x8F\xBF\xBF", true},         // U+10FFFF
        {"\xED\x9F\xBF", true},             // U+D7FF, just below the surrogates
        {"abcdefgh\xD0\xB4\xD0\xB0", true}, // after a whole ASCII block
        {"\xC3", false},                    // cut short
        {"abcdefg\xE2\x82", false},         // cut short at the end
        {"\xC0\x80", false},                // overlong NUL
        {"\xC1\xBF", false},                // overlong
        {"\xE0\x9F\xBF", false},            // overlong three-byte
        {"\xF0\x8F\xBF\xBF", false},        // overlong four-byte
        {"\xED\xA0\x80", false},            // surrogate
        {"\xF4\x90\x80\x80", false},        // past U+10FFFF
        {"\xF5\x80\x80\x80", false},
        {"\xFF", false},
        {"\x80", false},     // continuation without a lead
        {"\xC3\x28", false}, // lead without a continuation
        {"\xE2\x82\x28", false},
        {"\xE4\xE0;yes", false}, // windows-1251
    };
    for (const auto& [bytes, valid] : rows)
        EXPECT_EQ(platform::isValidUtf8(bytes), valid) << ::testing::PrintToString(bytes);
}

TEST(TextEncoding, UndefinedByteShowsAsReplacementCharacter)
{
    // Byte 98 has no character in windows-1251. It becomes U+FFFD (EF BF BD), and decoding goes on
    // with the letter after it.
    EXPECT_EQ(TextEncoding("WINDOWS-1251").toUtf8("\xE4\x98\xE0"), "\xD0\xB4\xEF\xBF\xBD\xD0\xB0");
    EXPECT_EQ(TextEncoding("WINDOWS-1252").toUtf8("\x81"), "\xEF\xBF\xBD");
    EXPECT_EQ(TextEncoding("WINDOWS-1252").toUtf8("\x80"), "\xE2\x82\xAC");
    EXPECT_EQ(TextEncoding("KOI8-R").toUtf8("dog"), "dog");
    EXPECT_EQ(TextEncoding().toUtf8("\xFF\x41"), "\xFF\x41") << "UTF-8 is left to the screen";
}

TEST(TextEncoding, MarkedLettersOfCombiningPagesAreNotLost)
{
    // windows-1258 holds a letter back to combine it with a tone mark that may follow.
    const TextEncoding vietnamese("WINDOWS-1258");
    // EA is "ê" and F2 the dot below; the two bytes must come out as the single letter U+1EC7, not
    // as a letter and a separate mark.
    EXPECT_EQ(vietnamese.toUtf8("Vi\xEA\xF2t"), "Vi\xE1\xBB\x87t"); // "Việt"
    // No byte follows to release the held letter, so the decoder has to be flushed at the end of
    // the input or the "ê" would vanish.
    EXPECT_EQ(vietnamese.toUtf8("Vi\xEA"), "Vi\xC3\xAA") << "the last letter held back";
    EXPECT_EQ(vietnamese.toUtf8("\xE2"), "\xC3\xA2");
}

class DictionaryEncoding : public test::TempDirTest {};

TEST_F(DictionaryEncoding, ReadKeepsBytesAndDecision)
{
    const std::string bytes =
        test::encodeAs("WINDOWS-1251", sampleList(test::languageSamples()[0]));
    test::writeBytes(dir.file("ru.txt"), bytes);
    WordStore store;
    store.readDictionary(dir.file("ru.txt"), true, platform::SaveCalls::real());
    EXPECT_EQ(store.encoding().name(), "WINDOWS-1251");
    // The store keeps the file's own bytes, one for each of the six letters; they are decoded only
    // when asked for, as in the next check.
    EXPECT_EQ(store.Words[0][kLeftPart], "\xF1\xEE\xE1\xE0\xEA\xE0");
    EXPECT_EQ(store.encoding().toUtf8(store.Words[0][kLeftPart]), "собака");
    // The words go back out in their original code page. The source had bare LF and the writer
    // ends lines with CR LF, so the expected bytes are converted first.
    test::writeDictionary(store, dir.file("copy.txt"), platform::SaveCalls::real());
    EXPECT_EQ(test::readBytes(dir.file("copy.txt")), test::withCrLf(bytes));

    // Reuses the store that has just decided on WINDOWS-1251; a decision left over from that read
    // would fail here.
    test::writeBytes(dir.file("en.txt"), ";\r\ndog;Hund\r\n");
    store.readDictionary(dir.file("en.txt"), true, platform::SaveCalls::real());
    EXPECT_TRUE(store.encoding().isUtf8()) << "each read decides afresh";
}

TEST_F(DictionaryEncoding, ByteOrderMarkIsTheSeparatorAndTheWordsAreUtf8)
{
    test::writeBytes(dir.file("bom.txt"), "\xEF\xBB\xBF\r\n;\xD0\xB4\xD0\xB0\r\n");
    WordStore store;
    store.readDictionary(dir.file("bom.txt"), true, platform::SaveCalls::real());
    // The separator is the first byte of the file, here the first of the mark's three.
    EXPECT_EQ(store.Separator, '\xEF');
    EXPECT_TRUE(store.encoding().isUtf8());
    EXPECT_EQ(store.WordCount, 1);
    // The second line holds no EF byte and so is not split: all of it, semicolon included, becomes
    // the right part.
    EXPECT_EQ(store.Words[0][kRightPart], ";\xD0\xB4\xD0\xB0");
}

} // namespace
} // namespace nivordo
