// SPDX-FileCopyrightText: The Nivordo developers
// SPDX-License-Identifier: MIT
#include "platform/runtime/io_error.h"
#include "tests/support/dictionary_file.h"
#include "tests/support/file_bytes.h"
#include "tests/support/io_error_of.h"
#include "tests/support/named_rows.h"
#include "tests/support/store_entries.h"
#include "tests/support/temp_dir_test.h"
#include "words/dictionary.h"

#include <gtest/gtest.h>

#include <cstdint>

#include <atomic>
#include <chrono>
#include <fcntl.h>
#include <functional>
#include <optional>
#include <random>
#include <stdexcept>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <utility>
#include <vector>

using namespace std::string_literals;

namespace nivordo {
namespace {

using test::entriesOf;
using test::Entry;
using test::ioErrorOf;
using test::PrintTo;
using test::readBytes;
using test::setEntries;
using test::TempDir;
using test::TempDirTest;
using test::writeBytes;

// ---------------------------------------------------------------------------------------------
// The byte rules: what a file reads as, and what writing that table back produces.

struct ByteRuleCase {
    const char* name;
    // Put on disk byte for byte before the read. A row with a zero byte needs the s suffix, since
    // a plain literal would end at that byte.
    std::string file;
    bool skipEmptyLines;
    // Expected separator: the first byte of the file, whatever it is, or byte 26 when the file is
    // empty. A file that opens with a byte-order mark therefore gets \xEF, not the semicolon
    // behind it.
    char separator;
    // Left part first, then right. A line without the separator has an empty left part and its
    // whole text on the right.
    std::vector<Entry> entries;
    // The file after the table is written back: the separator and CR LF, then left part,
    // separator, right part and CR LF for each entry. It differs from the input wherever reading
    // dropped or cut something.
    std::string written;
};

const std::vector<Entry> kDogCat = {{"dog", "Hund"}, {"cat", "Katze"}};
// Already in the form a write produces, so it reads and writes back unchanged. Later tests also
// use it as the known good list with two entries.
const std::string kDogCatFile = ";\r\ndog;Hund\r\ncat;Katze\r\n";

// Lines end at LF, and CRs are dropped. Byte 26 ends the file at the start of a line but only cuts
// the line when it comes later. In ctrl_z_before_separator the line is cut to "do" before it is
// split, so no separator is left and "do" becomes the right part, written back as ";do". In
// first_line_empty_crlf the separator is CR itself, which no later line still holds after the
// dropping, so both texts land whole on the right.
const ByteRuleCase kByteRules[] = {
    {"crlf", kDogCatFile, true, ';', kDogCat, kDogCatFile},
    {"crlf_switch_off", kDogCatFile, false, ';', kDogCat, kDogCatFile},
    {"lf", ";\ndog;Hund\ncat;Katze\n", true, ';', kDogCat, kDogCatFile},
    {"lf_switch_off", ";\ndog;Hund\ncat;Katze\n", false, ';', kDogCat, kDogCatFile},
    {"lone_cr_makes_one_line", ";\rdog;Hund\rcat;Katze\r", true, ';', {}, ";\r\n"},
    {"lone_cr_inside_line_dropped",
     ";\r\ndo\rg;Hu\rnd\r\n",
     true,
     ';',
     {{"dog", "Hund"}},
     ";\r\ndog;Hund\r\n"},
    {"cr_cr_lf", ";\r\ndog;Hund\r\r\ncat;Katze\r\n", true, ';', kDogCat, kDogCatFile},
    {"cr_at_end_of_file", ";\r\ndog;Hund\r", true, ';', {{"dog", "Hund"}}, ";\r\ndog;Hund\r\n"},
    {"ctrl_z_at_line_start_ends_file",
     ";\r\ndog;Hund\r\n\x1a"
     "cat;Katze\r\n",
     false,
     ';',
     {{"dog", "Hund"}},
     ";\r\ndog;Hund\r\n"},
    {"ctrl_z_as_whole_line_2", ";\r\n\x1a", false, ';', {}, ";\r\n"},
    {"ctrl_z_mid_line_ends_that_line",
     ";\r\ndog;Hu\x1a"
     "nd and more\r\ncat;Katze\r\n",
     true,
     ';',
     {{"dog", "Hu"}, {"cat", "Katze"}},
     ";\r\ndog;Hu\r\ncat;Katze\r\n"},
    {"ctrl_z_before_separator",
     ";\r\ndo\x1a"
     "g;Hund\r\ncat;Katze\r\n",
     true,
     ';',
     {{"", "do"}, {"cat", "Katze"}},
     ";\r\n;do\r\ncat;Katze\r\n"},
    {"ctrl_z_mid_last_line",
     ";\r\ndog;Hund\r\ncat\x1a;Katze",
     true,
     ';',
     {{"dog", "Hund"}, {"", "cat"}},
     ";\r\ndog;Hund\r\n;cat\r\n"},
    {"empty_file", "", true, '\x1a', {}, "\x1a\r\n"},
    {"empty_file_switch_off", "", false, '\x1a', {}, "\x1a\r\n"},
    {"only_line_1", ";\r\n", false, ';', {}, ";\r\n"},
    {"only_separator_byte", ";", false, ';', {}, ";\r\n"},
    {"utf8_bom",
     "\xEF\xBB\xBF;\r\ndog;Hund\r\n",
     true,
     '\xEF',
     {{"", "dog;Hund"}},
     "\xEF\r\n\xEF"
     "dog;Hund\r\n"},
    {"first_line_empty_lf",
     "\ndog;Hund\ncat;Katze\nbird;Vogel\n",
     true,
     '\n',
     {{"", "cat;Katze"}, {"", "bird;Vogel"}},
     "\n\r\n\ncat;Katze\r\n\nbird;Vogel\r\n"},
    {"first_line_empty_crlf",
     "\r\ndog;Hund\r\ncat;Katze\r\n",
     true,
     '\r',
     {{"", "dog;Hund"}, {"", "cat;Katze"}},
     "\r\r\n\rdog;Hund\r\n\rcat;Katze\r\n"},
    {"split_at_first_separator", ";\r\na;b;c\r\n", true, ';', {{"a", "b;c"}}, ";\r\na;b;c\r\n"},
    {"no_separator", ";\r\nabc\r\n", true, ';', {{"", "abc"}}, ";\r\n;abc\r\n"},
    {"separator_first", ";\r\n;abc\r\n", true, ';', {{"", "abc"}}, ";\r\n;abc\r\n"},
    {"separator_last", ";\r\nabc;\r\n", true, ';', {{"abc", ""}}, ";\r\nabc;\r\n"},
    {"blanks_kept", ";\r\ndog ; Hund\r\n", true, ';', {{"dog ", " Hund"}}, ";\r\ndog ; Hund\r\n"},
    {"tab_separator",
     "\t\r\ndog\tHund;Katze\r\n",
     true,
     '\t',
     {{"dog", "Hund;Katze"}},
     "\t\r\ndog\tHund;Katze\r\n"},
    {"text_after_separator_on_line_1",
     "; dog = Hund, German\r\ndog;Hund\r\n",
     true,
     ';',
     {{"dog", "Hund"}},
     ";\r\ndog;Hund\r\n"},
    {"last_line_without_line_end", ";\r\ndog;Hund\r\ncat;Katze", false, ';', kDogCat, kDogCatFile},
    {"trailing_line_end_gives_no_extra_entry",
     ";\r\ndog;Hund\r\n",
     false,
     ';',
     {{"dog", "Hund"}},
     ";\r\ndog;Hund\r\n"},
    {"empty_lines_skipped", ";\r\ndog;Hund\r\n\r\n\ncat;Katze\r\n\r\n", true, ';', kDogCat,
     kDogCatFile},
    {"empty_lines_kept",
     ";\r\ndog;Hund\r\n\r\n\ncat;Katze\r\n\r\n",
     false,
     ';',
     {{"dog", "Hund"}, {"", ""}, {"", ""}, {"cat", "Katze"}, {"", ""}},
     ";\r\ndog;Hund\r\n;\r\n;\r\ncat;Katze\r\n;\r\n"},
    {"separator_only_line_is_not_empty", ";\r\n;\r\n", true, ';', {{"", ""}}, ";\r\n;\r\n"},
    {"blank_line_is_not_empty", ";\r\n \r\n", true, ';', {{"", " "}}, ";\r\n; \r\n"},
    {"lone_cr_only_line_is_empty",
     ";\r\n\r\r\ndog;Hund\r\n",
     true,
     ';',
     {{"dog", "Hund"}},
     ";\r\ndog;Hund\r\n"},
    {"non_ascii_bytes_kept",
     ";\r\n\xE4pfel;\xC3\xA4\xFF\r\n",
     true,
     ';',
     {{"\xE4pfel", "\xC3\xA4\xFF"}},
     ";\r\n\xE4pfel;\xC3\xA4\xFF\r\n"},
    {"nul_byte_kept", ";\r\na\0b;c\0\r\n"s, true, ';', {{"a\0b"s, "c\0"s}}, ";\r\na\0b;c\0\r\n"s},
};

// A suite of its own per table, because an instantiation feeds its rows to each TEST_P of the
// suite it names.
class DictionaryByteRules : public test::TempDirTableTest<ByteRuleCase> {};

TEST_P(DictionaryByteRules, ReadsAndWritesBack)
{
    const ByteRuleCase& c = GetParam();
    const std::string path = dir.file("words.txt");
    writeBytes(path, c.file);

    WordStore store;
    // The skip switch matters only for lines with nothing left after CRs are dropped. A line
    // holding a lone separator or a blank still makes an entry.
    store.readDictionary(path, c.skipEmptyLines, platform::SaveCalls::real());
    EXPECT_EQ(store.Separator, c.separator);
    EXPECT_EQ(entriesOf(store), c.entries);

    // Back into the same file, as the Delete command and the close do.
    test::writeDictionary(store, path, platform::SaveCalls::real());
    // Compared with the whole file, so leftovers of a longer input would show up as well.
    EXPECT_EQ(readBytes(path), c.written);
}

INSTANTIATE_TEST_SUITE_P(Table, DictionaryByteRules, ::testing::ValuesIn(kByteRules),
                         test::rowName);

struct FirstLineCase {
    const char* name;
    // A view into a string literal, which lives as long as the program, so the table holds no
    // copy. Built from a plain literal, it would stop at a zero byte; no row has one.
    std::string_view line; // line 1, without its line end
    bool pair;
};

// The true rows have text on both sides of a mark. A line that opens with the mark is a heading or
// a bare separator, as ";English;German" shows, and "dog;" or "dog;;" has no word after it. A
// leading byte-order mark does not count as text: with "owl;Eule" behind it the answer is true,
// with only ";" behind it false.
const FirstLineCase kFirstLines[] = {
    {"separator_alone", ";", false},
    {"empty", "", false},
    {"pair_meant_as_entry", "dog;der Hund", true},
    {"heading_naming_the_columns", ";English;German", false},
    {"tab_then_heading", "\tEnglish\tGerman", false},
    {"digit_first", "1,one", true},
    {"tab_between_words", "dog\tHund", true},
    {"separator_then_title", "; German words", false},
    {"separator_then_title_in_utf8", "|Deutsch \xC3\xBC", false},
    {"letter_as_separator_then_word", "xwords", false},
    {"byte_order_mark_then_pair", "\xEF\xBB\xBFowl;Eule", true},
    {"words_outside_ascii", "\xD0\xBA\xD0\xBE\xD1\x82=\xD0\xBA\xD1\x96\xD1\x82", true},
    {"separator_twice", ";;", false},
    {"marks_without_words_after", "dog;;", false},
    {"mark_at_the_end", "dog;", false},
    {"words_without_mark", "dog Hund", false},
    {"byte_order_mark_then_separator", "\xEF\xBB\xBF;", false},
};

class FirstLineLooksLikePair : public ::testing::TestWithParam<FirstLineCase> {};

TEST_P(FirstLineLooksLikePair, Decides)
{
    EXPECT_EQ(looksLikePair(GetParam().line), GetParam().pair);
}

INSTANTIATE_TEST_SUITE_P(Table, FirstLineLooksLikePair, ::testing::ValuesIn(kFirstLines),
                         test::rowName);

// Only told: line 1 gives the separator and nothing else, whatever it looks like.
TEST(FirstLineOfAList, IsToldAndReadAsTheFormatSays)
{
    WordStore store;
    // Parses from memory, without a file, by the same line rules as a read from disk.
    store.parseDictionary("dog;der Hund\r\ncat;die Katze\r\n", true);
    EXPECT_TRUE(store.firstLineLooksLikePair());
    EXPECT_EQ(store.Separator, 'd');
    // With 'd' as separator, "cat;die Katze" splits at its first 'd': "cat;" goes left, "ie Katze"
    // goes right, and the 'd' itself is gone. "dog;der Hund" gives no entry at all.
    EXPECT_EQ(entriesOf(store), (std::vector<Entry>{{"cat;", "ie Katze"}}));
    // A second parse in the same store must bring a fresh answer, not keep the one from the list
    // before.
    store.parseDictionary(";\r\ndog;der Hund\r\n", true);
    EXPECT_FALSE(store.firstLineLooksLikePair());
}

// Any byte but CR, LF and 26 may stand in a part; the left part just never holds the separator.
std::string randomPart(std::mt19937& engine, bool allowSeparator)
{
    // Zero is included, so empty parts turn up, and with them lines that hold nothing but the
    // separator.
    std::uniform_int_distribution<int> length(0, 12);
    // Drawn as int and cast later, because the standard does not define this distribution for char
    // types.
    std::uniform_int_distribution<int> byte(0, 255);
    std::string part;
    // The length is drawn once, and the loop counts accepted bytes only, so a rejected byte is
    // drawn again instead of making the part shorter.
    for (int n = length(engine); static_cast<int>(part.size()) < n;) {
        const char c = static_cast<char>(byte(engine));
        // Each of these would change the reading: CR is dropped, LF ends the line, 26 cuts it, and
        // a semicolon in the left part would move the split forward.
        if (c == '\r' || c == '\n' || c == '\x1a' || (c == ';' && !allowSeparator))
            continue;
        part += c;
    }
    return part;
}

TEST_F(TempDirTest, CanonicalFileRoundTripsByteForByte)
{
    // A fixed seed gives the same entries on each run with the same standard library, so a failure
    // can be repeated.
    std::mt19937 engine(20240611);
    std::vector<Entry> entries;
    std::string file = ";\r\n";
    for (int i = 0; i < 500; ++i) {
        // Braces evaluate from left to right, so the left part draws its bytes first and the
        // sequence stays the same.
        Entry entry{randomPart(engine, false), randomPart(engine, true)};
        file += entry.first + ";" + entry.second + "\r\n";
        // Moved only after its text has gone into the file; the other way round, the line would be
        // built from moved-from strings.
        entries.push_back(std::move(entry));
    }
    const std::string path = dir.file("words.txt");

    // Both settings must give the same table: even an entry with two empty parts is written as
    // ";", which is not an empty line.
    for (const bool skip : {false, true}) {
        SCOPED_TRACE(skip ? "skip on" : "skip off");
        // Written anew for each setting, so that the second round does not start from what the
        // first one wrote.
        writeBytes(path, file);
        WordStore store;
        store.readDictionary(path, skip, platform::SaveCalls::real());
        EXPECT_EQ(entriesOf(store), entries);
        test::writeDictionary(store, path, platform::SaveCalls::real());
        EXPECT_EQ(readBytes(path), file);
    }
}

TEST_F(TempDirTest, TableWrittenThenReadComesBackUnchanged)
{
    WordStore written;
    written.Separator = '|';
    // The separator may stand in a right part, because the split is at the first one:
    // "dog|Hund|Rüde" comes back as "dog" and "Hund|Rüde". In a left part it would not survive.
    setEntries(written, {{"dog", "Hund|Rüde"}, {"", ""}, {"", "only right"}, {"  x ", " y  "}});
    const std::string path = dir.file("words.txt");
    test::writeDictionary(written, path, platform::SaveCalls::real());

    WordStore read;
    // Skipping is off, so a line lost or added by the write would show as a different number of
    // entries.
    read.readDictionary(path, false, platform::SaveCalls::real());
    EXPECT_EQ(read.Separator, '|');
    EXPECT_EQ(entriesOf(read), entriesOf(written));
}

TEST_F(TempDirTest, ReadingOverAnOldTableSetsBothPartsOfEveryEntry)
{
    const std::string first = dir.file("first.txt");
    const std::string second = dir.file("second.txt");
    writeBytes(first, ";\r\na;A\r\nb;B\r\nc;C\r\n");
    // Chosen so that each line leaves one part empty where the old table had text: "no separator"
    // has to wipe the left "a", and "x=" has to wipe the right "B".
    writeBytes(second, "=\r\nno separator\r\nx=\r\n");
    WordStore store;
    store.readDictionary(first, true, platform::SaveCalls::real());

    store.readDictionary(second, true, platform::SaveCalls::real());

    EXPECT_EQ(store.Separator, '=');
    // Two entries, although the first list had three: the count follows the new file.
    EXPECT_EQ(entriesOf(store), (std::vector<Entry>{{"", "no separator"}, {"x", ""}}));
}

// ---------------------------------------------------------------------------------------------
// Writing: exact bytes.

TEST_F(TempDirTest, WriteDictionaryWritesExactBytes)
{
    WordStore store;
    store.Separator = ';';
    setEntries(store, {{"dog", "Hund"}, {"", ""}, {"", "abc"}, {"a", "b;c"}});
    store.Words[4] = WordPair{"beyond", "count"}; // not valid, so not written
    const std::string path = dir.file("words.txt");
    writeBytes(path, std::string(1000, 'x')); // longer than the new contents: truncated

    test::writeDictionary(store, path, platform::SaveCalls::real());

    EXPECT_EQ(readBytes(path), ";\r\ndog;Hund\r\n;\r\n;abc\r\na;b;c\r\n");
}

TEST_F(TempDirTest, WriteDictionaryOfEmptyTableWritesSeparatorLineOnly)
{
    struct Row {
        char separator;
        std::string bytes;
    };
    // Byte 26 is the separator an empty file gives, so this is how such a table is saved. The zero
    // byte checks that the separator is written as a byte and not taken for the end of a string.
    for (const Row& row : {Row{';', ";\r\n"}, Row{'\x1a', "\x1a\r\n"}, Row{'\0', "\0\r\n"s}}) {
        // Shown as a number, since two of the three separators cannot be printed.
        SCOPED_TRACE(static_cast<int>(row.separator));
        WordStore store;
        store.Separator = row.separator;
        const std::string path = dir.file("words.txt");
        test::writeDictionary(store, path, platform::SaveCalls::real());
        EXPECT_EQ(readBytes(path), row.bytes);
    }
}

// ---------------------------------------------------------------------------------------------
// Clear table and remove entry.

TEST(ClearTable, EmptiesValidEntriesAndOneSlotPast)
{
    WordStore store;
    // Fills two slots more than the count below admits, to show how far the clearing reaches.
    // WordPair takes the right part first, the reverse of Entry.
    for (int i = 0; i < 5; ++i)
        store.Words[i] = WordPair{"right" + std::to_string(i), "left" + std::to_string(i)};
    // Slots 0 to 2 are now valid; slots 3 and 4 hold text the table does not count.
    store.WordCount = 3;

    store.clearTable();

    EXPECT_EQ(store.WordCount, 0);
    // The bound includes slot 3, the one just past the last valid entry.
    for (int i = 0; i <= 3; ++i) {
        EXPECT_EQ(store.Words[i][kLeftPart], "") << i;
        EXPECT_EQ(store.Words[i][kRightPart], "") << i;
    }
    // Clearing stops there: slot 4 keeps its text, so code must go by WordCount and not by whether
    // a slot is empty.
    EXPECT_EQ(store.Words[4][kLeftPart], "left4");
}

TEST(ClearTable, EmptyTableEmptiesSlotZero)
{
    WordStore store;
    // The count is still 0, so this entry is only reached as the slot one past the end.
    store.Words[0] = WordPair{"stale", "entry"};
    store.clearTable();
    EXPECT_EQ(store.Words[0], WordPair{});
    EXPECT_EQ(store.WordCount, 0);
}

TEST(ClearTable, FullTableStopsAtLastSlot)
{
    WordStore store;
    // A full table has no slot one past the end, so the clearing has to stop at the last one and
    // not run over it.
    store.WordCount = WordStore::kTableSize;
    store.Words.front() = WordPair{"a", "b"};
    store.Words.back() = WordPair{"c", "d"};
    store.clearTable();
    EXPECT_EQ(store.Words.front(), WordPair{});
    EXPECT_EQ(store.Words.back(), WordPair{});
    // Clearing empties the slots but keeps them; the array stays at its fixed size.
    EXPECT_EQ(store.Words.size(), static_cast<size_t>(WordStore::kTableSize));
    EXPECT_EQ(store.WordCount, 0);
}

TEST(RemoveEntry, FirstMiddleAndLastOfThree)
{
    struct Row {
        int index;
        // The entries that remain after the removal, not the left parts.
        std::vector<Entry> left;
    };
    const std::vector<Entry> three = {{"a", "A"}, {"b", "B"}, {"c", "C"}};
    // Removing index 0 moves "b" and "c" down one slot, index 1 moves only "c", and index 2 moves
    // nothing.
    for (const Row& row : {Row{0, {{"b", "B"}, {"c", "C"}}}, Row{1, {{"a", "A"}, {"c", "C"}}},
                           Row{2, {{"a", "A"}, {"b", "B"}}}}) {
        SCOPED_TRACE(row.index);
        WordStore store;
        setEntries(store, three);
        store.removeEntry(row.index);
        EXPECT_EQ(store.WordCount, 2);
        EXPECT_EQ(entriesOf(store), row.left);
        // The slot freed at the end must not keep a second copy of the last entry.
        EXPECT_EQ(store.Words[2], WordPair{});
        EXPECT_EQ(store.Words[3], WordPair{});
    }
}

// No index is taken on trust: one that names no valid entry removes nothing.
TEST(RemoveEntry, IndexOutsideTheTableChangesNothing)
{
    // With two entries, 2 is the first index past them although its slot exists, and kTableSize
    // lies outside the array itself.
    for (const int index : {-1, 2, 3, WordStore::kTableSize}) {
        SCOPED_TRACE(index);
        WordStore store;
        setEntries(store, {{"a", "A"}, {"b", "B"}});
        const std::uint64_t generation = store.generation();
        EXPECT_THROW(store.removeEntry(index), std::out_of_range);
        EXPECT_EQ(entriesOf(store), (std::vector<Entry>{{"a", "A"}, {"b", "B"}}));
        // The generation marks how long an index stays good, so a refused removal must not make
        // indexes taken earlier look outdated.
        EXPECT_EQ(store.generation(), generation);
        // A removal that did not happen must not leave a deletion to be saved.
        EXPECT_FALSE(store.deletedSinceRead());
    }
}

TEST(RemoveEntry, OnlyEntryLeavesEmptyTable)
{
    WordStore store;
    setEntries(store, {{"a", "A"}});
    store.removeEntry(0);
    EXPECT_EQ(store.WordCount, 0);
    EXPECT_EQ(store.Words[0], WordPair{});
}

TEST_F(TempDirTest, RemoveThenWriteDropsThatLine)
{
    const std::string path = dir.file("words.txt");
    writeBytes(path, ";\r\na;A\r\nb;B\r\nc;C\r\n");
    WordStore store;
    store.readDictionary(path, true, platform::SaveCalls::real());
    store.removeEntry(1);
    test::writeDictionary(store, path, platform::SaveCalls::real());
    EXPECT_EQ(readBytes(path), ";\r\na;A\r\nc;C\r\n");
}

// ---------------------------------------------------------------------------------------------
// Failures.

struct ErrorCase {
    const char* name;
    // A function rather than a string, because the folder exists only while the test runs. Some
    // rows also create a file or link there before they return the path.
    std::function<std::string(const TempDir&)> path;
    IoError::Kind kind;
    const char* message;
    // Rows set to false are left out of the write suite. The two UTF-16 rows are among them, as
    // their error comes from what the file contains.
    bool failsOnWrite = true; // a missing file is simply created
};

std::string plainFileInside(const TempDir& dir)
{
    // The file stands where the path needs a folder, so the system cannot reach words.txt below
    // it.
    writeBytes(dir.file("plain"), ";\r\n");
    return dir.file("plain/words.txt");
}

// A UTF-16 list with its byte-order mark: refused whole, so that no save can ever turn it
// into bytes no program reads.
std::string utf16File(const TempDir& dir, const std::string& mark)
{
    // The text has its low byte first behind both marks, so the two rows differ in the mark alone.
    // The s suffix keeps the zero bytes.
    writeBytes(dir.file("unicode.txt"), mark + ";\0\r\0\n\0a\0;\0b\0"s);
    return dir.file("unicode.txt");
}

std::string selfLink(const TempDir& dir)
{
    // The target is relative to the link's own folder, so the link points to itself and following
    // it never reaches a file.
    std::filesystem::create_symlink("loop", dir.path() / "loop");
    return dir.file("loop");
}

using Kind = IoError::Kind;

// The 300 letters exceed the 255 bytes that common Linux file systems allow for one name. Number
// 40 is the Linux code for too many symbolic links; it has no message of its own here, so the
// number is shown.
const ErrorCase kErrorCases[] = {
    {"missing_file", [](const TempDir& d) { return d.file("missing.txt"); }, Kind::FileNotFound,
     "File not found", false},
    {"empty_path", [](const TempDir&) { return std::string(); }, Kind::FileNotFound,
     "File not found"},
    {"missing_folder", [](const TempDir& d) { return d.file("nofolder/words.txt"); },
     Kind::InvalidFilename, "Invalid filename"},
    {"file_as_folder", plainFileInside, Kind::InvalidFilename, "Invalid filename"},
    {"name_too_long", [](const TempDir& d) { return d.file(std::string(300, 'x')); },
     Kind::InvalidFilename, "Invalid filename"},
    {"folder_as_path", [](const TempDir& d) { return d.path().string(); }, Kind::AccessDenied,
     "File access denied"},
    {"link_loop", selfLink, Kind::Other, "I/O error 40"},
    {"utf16_little_endian", [](const TempDir& d) { return utf16File(d, "\xFF\xFE"); }, Kind::Utf16,
     "Unicode (UTF-16) dictionary: save it as UTF-8", false},
    {"utf16_big_endian", [](const TempDir& d) { return utf16File(d, "\xFE\xFF"); }, Kind::Utf16,
     "Unicode (UTF-16) dictionary: save it as UTF-8", false},
};

// Returned by value; the test framework copies the rows when the suite is set up, so the temporary
// may go.
std::vector<ErrorCase> writeErrorCases()
{
    std::vector<ErrorCase> cases;
    for (const ErrorCase& c : kErrorCases)
        if (c.failsOnWrite)
            cases.push_back(c);
    return cases;
}

class DictionaryReadErrors : public test::TempDirTableTest<ErrorCase> {};

class DictionaryWriteErrors : public test::TempDirTableTest<ErrorCase> {};

TEST_P(DictionaryReadErrors, ReadFailsAndKeepsTheTable)
{
    const ErrorCase& c = GetParam();
    const std::string good = dir.file("good.txt");
    writeBytes(good, kDogCatFile);
    WordStore store;
    // Fills the table first, so the check at the end can tell an untouched table from one that was
    // emptied by the failure.
    store.readDictionary(good, true, platform::SaveCalls::real());
    const std::string path = c.path(dir);

    const auto error =
        ioErrorOf([&] { store.readDictionary(path, true, platform::SaveCalls::real()); });

    ASSERT_TRUE(error.has_value());
    EXPECT_EQ(error->kind(), c.kind);
    EXPECT_STREQ(error->what(), c.message);
    EXPECT_EQ(entriesOf(store), kDogCat);
}

TEST_P(DictionaryWriteErrors, WriteFails)
{
    const ErrorCase& c = GetParam();
    WordStore store;
    store.Separator = ';';
    setEntries(store, kDogCat);
    // Called before the names are listed, since it may create a file or link itself, and that must
    // not count as something the write left behind.
    const std::string path = c.path(dir);
    const auto namesBefore = dir.names();

    const auto error =
        ioErrorOf([&] { test::writeDictionary(store, path, platform::SaveCalls::real()); });

    ASSERT_TRUE(error.has_value());
    EXPECT_EQ(error->kind(), c.kind);
    EXPECT_STREQ(error->what(), c.message);
    EXPECT_EQ(dir.names(), namesBefore); // nothing created, nothing left behind
}

INSTANTIATE_TEST_SUITE_P(Table, DictionaryReadErrors, ::testing::ValuesIn(kErrorCases),
                         test::rowName);
INSTANTIATE_TEST_SUITE_P(Table, DictionaryWriteErrors, ::testing::ValuesIn(writeErrorCases()),
                         test::rowName);

TEST_F(TempDirTest, FolderStaysAFolderAfterRefusedWrite)
{
    std::filesystem::create_directory(dir.path() / "words.txt");
    WordStore store;
    store.Separator = ';';
    // The refusal alone would not show whether the folder had been removed or replaced on the way,
    // so the next check looks at the disk.
    EXPECT_TRUE(ioErrorOf([&] {
                    test::writeDictionary(store, dir.file("words.txt"),
                                          platform::SaveCalls::real());
                }).has_value());
    EXPECT_TRUE(std::filesystem::is_directory(dir.path() / "words.txt"));
}

TEST_F(TempDirTest, FifoIsRefusedAtOnce)
{
    const std::string fifo = dir.file("pipe");
    // A pipe without a writer blocks an ordinary open for reading, which is what the read has to
    // avoid.
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);

    WordStore store;
    std::optional<IoError> error;
    // Set after the error is stored. The main thread looks at the error only after the join, so
    // the error needs no lock.
    std::atomic<bool> done = false;
    // Read on a second thread, so that a blocked read fails this test after five seconds instead
    // of stopping the whole run.
    std::thread reader([&] {
        error = ioErrorOf([&] { store.readDictionary(fifo, true, platform::SaveCalls::real()); });
        done = true;
    });
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (!done && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    // Noted before the release below, which lets a stuck reader finish and would make it look as
    // if it had returned by itself.
    const bool hung = !done;
    if (hung) {
        // Release a reader stuck in open() or read(): a writer that comes and goes gives it EOF.
        const int fd = ::open(fifo.c_str(), O_WRONLY | O_NONBLOCK);
        // Without a reader at the other end, a non-blocking open for writing fails at once, and
        // there is nothing to close.
        if (fd >= 0)
            ::close(fd);
    }
    // Joined before the first ASSERT: that returns from the test on failure, and destroying a
    // thread still joinable ends the program.
    reader.join();

    ASSERT_FALSE(hung) << "reading a pipe blocked";
    ASSERT_TRUE(error.has_value());
    EXPECT_EQ(error->kind(), IoError::Kind::AccessDenied);
    EXPECT_STREQ(error->what(), "File access denied");
}

// ---------------------------------------------------------------------------------------------
// The table's limit.

std::string dictionaryOf(int entries, const std::string& tail = "")
{
    // For two entries the result is the separator line, "left0;right0" and "left1;right1", each
    // with CR LF. The tail follows as it is, so it can add empty lines or byte 26.
    std::string file = ";\r\n";
    for (int i = 0; i < entries; ++i)
        file += "left" + std::to_string(i) + ";right" + std::to_string(i) + "\r\n";
    return file + tail;
}

TEST_F(TempDirTest, FullTableReadsFine)
{
    struct Row {
        const char* name;
        std::string tail;
        bool skip;
    };
    // None of the tails may ask for slot 10001: the empty lines are skipped, and the line behind
    // byte 26 is past the end of the text.
    for (const Row& row :
         {Row{"exactly full", "", false}, Row{"full plus empty lines", "\r\n\r\n", true},
          Row{"full then end of text",
              "\x1a"
              "more;lines\r\n",
              false}}) {
        SCOPED_TRACE(row.name);
        const std::string path = dir.file("words.txt");
        writeBytes(path, dictionaryOf(WordStore::kTableSize, row.tail));
        WordStore store;
        store.readDictionary(path, row.skip, platform::SaveCalls::real());
        EXPECT_EQ(store.WordCount, WordStore::kTableSize);
        EXPECT_EQ(store.Words[0][kLeftPart], "left0");
        // Slots count from 0, so the 10000th entry is number 9999.
        EXPECT_EQ(store.Words.back()[kLeftPart], "left9999");
        EXPECT_EQ(store.Words.back()[kRightPart], "right9999");
    }
}

TEST_F(TempDirTest, OneEntryTooManyIsRefused)
{
    struct Row {
        const char* name;
        std::string file;
        bool skip;
    };
    // The second row has the same empty line that fits when skipping is on; kept, it becomes an
    // entry and is one too many.
    for (const Row& row :
         {Row{"10001 entries", dictionaryOf(WordStore::kTableSize + 1), true},
          Row{"empty line kept as 10001st", dictionaryOf(WordStore::kTableSize, "\r\n"), false}}) {
        SCOPED_TRACE(row.name);
        const std::string good = dir.file("good.txt");
        writeBytes(good, kDogCatFile);
        WordStore store;
        store.readDictionary(good, true, platform::SaveCalls::real());
        const std::string path = dir.file("big.txt");
        writeBytes(path, row.file);

        const auto error =
            ioErrorOf([&] { store.readDictionary(path, row.skip, platform::SaveCalls::real()); });

        ASSERT_TRUE(error.has_value());
        EXPECT_STREQ(error->what(), "Too many words: a dictionary holds at most 10000");
        EXPECT_EQ(error->kind(), IoError::Kind::TooManyWords);
        // Only the count and the size are checked, not the texts, because a read that fails this
        // late may already have changed slots.
        EXPECT_EQ(store.WordCount, 2);
        EXPECT_EQ(store.Words.size(), static_cast<size_t>(WordStore::kTableSize));
    }
}

TEST_F(TempDirTest, DictionaryLargerThanAnyRealOneIsRefused)
{
    const std::string path = dir.file("huge.txt");
    // A few entries and one line that makes the file a byte too large.
    std::string file = ";\r\ndog;Hund\r\n";
    // The two lines so far take 3 and 10 bytes. The filler is the limit minus 14, and CR LF adds
    // 2, so the sum is 13 + limit - 14 + 2, one more than the limit.
    file += std::string(WordStore::kMaxFileBytes - file.size() - 1, 'w') + "\r\n";
    writeBytes(path, file);
    WordStore store;

    const auto error =
        ioErrorOf([&] { store.readDictionary(path, true, platform::SaveCalls::real()); });

    ASSERT_TRUE(error.has_value());
    EXPECT_EQ(error->kind(), IoError::Kind::TooLarge);
    EXPECT_STREQ(error->what(), "Dictionary too large: a dictionary holds at most 16 MiB");
    EXPECT_EQ(store.WordCount, 0);

    // This takes off the last LF. The CR left at the end of the file is dropped in reading, so the
    // long line still counts as the second entry.
    file.pop_back(); // exactly at the limit: read
    writeBytes(path, file);
    store.readDictionary(path, true, platform::SaveCalls::real());
    EXPECT_EQ(store.WordCount, 2);
}

// Which file the table holds, and the generation an index taken from it belongs to.
TEST_F(TempDirTest, TableKnowsWhichFileItHolds)
{
    const std::string good = dir.file("good.txt");
    writeBytes(good, kDogCatFile);
    WordStore store;
    EXPECT_EQ(store.heldFile(), "");

    std::uint64_t generation = store.generation();
    // Tells whether the generation moved since the last call and takes the new value as its base,
    // so each check covers only the steps after the one before.
    const auto advanced = [&] {
        const bool changed = store.generation() != generation;
        generation = store.generation();
        return changed;
    };
    store.readDictionary(good, true, platform::SaveCalls::real());
    EXPECT_EQ(store.heldFile(), good);
    EXPECT_TRUE(advanced());
    test::writeDictionary(store, good, platform::SaveCalls::real());
    EXPECT_FALSE(advanced()) << "a write changes no entry";
    store.removeEntry(0);
    EXPECT_TRUE(advanced());
    EXPECT_EQ(store.heldFile(), good) << "a deletion leaves the file's other entries";
    store.clearTable();
    EXPECT_TRUE(advanced());
    // The held file and the list in use part ways here: an emptied table holds no file, yet the
    // path of the list is kept.
    EXPECT_EQ(store.heldFile(), "");
    EXPECT_EQ(store.listPath(), good) << "still the list in use";

    // Makes the store hold a file again; otherwise the failed read below would have nothing to let
    // go of.
    store.readDictionary(good, true, platform::SaveCalls::real());
    EXPECT_TRUE(ioErrorOf(
        [&] { store.readDictionary(dir.file("missing.txt"), true, platform::SaveCalls::real()); }));
    // The entries themselves survive a missing file, but the table no longer passes for the
    // contents of any file.
    EXPECT_EQ(store.heldFile(), "") << "a failed read";
    EXPECT_EQ(store.listPath(), good) << "the list in use is the one last read";
    // Called only to reset the base; the result is not needed. The last check then sees the
    // oversized read alone.
    advanced();
    const std::string big = dir.file("big.txt");
    writeBytes(big, dictionaryOf(WordStore::kTableSize + 1));
    EXPECT_TRUE(ioErrorOf([&] { store.readDictionary(big, true, platform::SaveCalls::real()); }));
    EXPECT_EQ(store.heldFile(), "");
    EXPECT_TRUE(advanced()) << "a read that fails part-way has changed slots";
}

// Delete's save and the close's: only deletions made in the table of the list they were made
// in, and for the close only those the file does not hold yet.
TEST_F(TempDirTest, DeletionsAreSavedOnlyToTheListTheyWereMadeIn)
{
    const std::string good = dir.file("good.txt");
    const std::string missing = dir.file("missing.txt");
    using Steps = std::function<void(WordStore&)>;
    // Takes out "dog", the first of the two entries, so a saved file differs from the one that was
    // read.
    const auto deleted = [](WordStore& store) { store.removeEntry(0); };
    struct Row {
        const char* name;
        Steps steps;
        // Expected when asking for deletions made since the list was read, even if they are saved
        // already. No value means that nothing is written.
        std::optional<SaveOutcome> sinceRead;
        // Expected when asking only for deletions the file does not hold yet, so a save in between
        // leaves nothing to do.
        std::optional<SaveOutcome> pending;
    };
    for (const Row& row : {
             Row{"nothing deleted", [](WordStore&) {}, std::nullopt, std::nullopt},
             Row{"deleted", deleted, SaveOutcome::Written, SaveOutcome::Written},
             Row{"deleted and saved",
                 [&](WordStore& store) {
                     deleted(store);
                     // After this save the two questions differ: the deletion still counts as made
                     // since the read but is no longer pending.
                     store.saveDictionary(platform::SaveCalls::real());
                 },
                 SaveOutcome::Written, std::nullopt},
             Row{"table emptied after a deletion",
                 [&](WordStore& store) {
                     deleted(store);
                     // The emptied table must not be saved, or the list would lose its remaining
                     // entries as well.
                     store.clearTable();
                 },
                 std::nullopt, std::nullopt},
             Row{"a failed read after a deletion",
                 [&](WordStore& store) {
                     deleted(store);
                     EXPECT_TRUE(ioErrorOf([&] {
                         store.readDictionary(missing, true, platform::SaveCalls::real());
                     }));
                 },
                 std::nullopt, std::nullopt},
             Row{"the list read again after a deletion",
                 [&](WordStore& store) {
                     deleted(store);
                     // Reading again brings "dog" back from the file, and the unsaved deletion is
                     // dropped with the old table.
                     store.readDictionary(good, true, platform::SaveCalls::real());
                 },
                 std::nullopt, std::nullopt},
         }) {
        // Both questions start from a fresh file and a fresh store, because a save changes the two
        // of them.
        for (const DeletionSave which : {DeletionSave::SinceRead, DeletionSave::Pending}) {
            SCOPED_TRACE(std::string(row.name) +
                         (which == DeletionSave::SinceRead ? ", since read" : ", pending"));
            writeBytes(good, kDogCatFile);
            WordStore store;
            store.readDictionary(good, true, platform::SaveCalls::real());
            row.steps(store);
            // Read after the steps and not before, since one row saves within its steps and that
            // save is not what is tested.
            const std::string before = readBytes(good);
            const std::optional<SaveOutcome> expected =
                which == DeletionSave::SinceRead ? row.sinceRead : row.pending;
            EXPECT_EQ(store.saveDeletions(platform::SaveCalls::real(), which, LockTurn::IfFree),
                      expected);
            // When a save is expected, the file must match the table as it is now; otherwise it
            // must stay byte for byte as the steps left it.
            EXPECT_EQ(readBytes(good), expected ? store.serialize() : before);
            EXPECT_EQ(store.listPath(), good);
        }
    }
}

} // namespace
} // namespace nivordo
