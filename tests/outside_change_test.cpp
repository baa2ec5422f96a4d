// SPDX-FileCopyrightText: The Nivordo developers
// SPDX-License-Identifier: MIT
// Saves that look at the file first: what a save writes when another program changed the
// list since Nivordo read or wrote it, and what it leaves alone.
#include "platform/runtime/io_error.h"
#include "tests/support/io_error_of.h"
#include "tests/support/named_rows.h"
#include "tests/support/outside_edit.h"
#include "tests/support/store_entries.h"
#include "tests/support/temp_dir_test.h"
#include "words/dictionary.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

using namespace std::string_literals;

namespace nivordo {
namespace {

using test::entriesOf;
using test::Entry;
using test::ioErrorOf;
using test::PrintTo;
using test::readBytes;
using test::replaceByRename;
using test::rewriteInPlace;
using test::TempDirTest;
using test::writeBytes;

// Line 1 carries notes and an empty line stands between the words: a write in the program's
// own format drops both.
const std::string kNotes = ";notes\r\nalpha;one\r\nbeta;two\r\n\r\ngamma;three\r\n";

using Change = std::function<void(const std::string& path)>;

Change inPlace(std::string bytes)
{
    return [bytes](const std::string& path) { rewriteInPlace(path, bytes); };
}

Change byRename(std::string bytes)
{
    return [bytes](const std::string& path) { replaceByRename(path, bytes); };
}

const Change kNoChange = [](const std::string&) {};

struct OutsideChangeCase {
    const char* name;
    std::string read; // what the program read
    bool skipEmptyLines;
    std::optional<int> deleted; // the entry the user deleted; none for a No
    Change change;              // what another program did afterwards
    SaveOutcome outcome;
    std::string file; // the file after the save
    std::vector<Entry> table;
};

const std::vector<Entry> kAlphaGamma = {{"alpha", "one"}, {"gamma", "three"}};
const std::string kAlphaGammaFile = ";\r\nalpha;one\r\ngamma;three\r\n";

const OutsideChangeCase kOutsideChanges[] = {
    {"unchanged", kNotes, true, 1, kNoChange, SaveOutcome::Written, kAlphaGammaFile, kAlphaGamma},
    {"no_with_file_unchanged",
     kNotes,
     true,
     std::nullopt,
     kNoChange,
     SaveOutcome::Written,
     ";\r\nalpha;one\r\nbeta;two\r\ngamma;three\r\n",
     {{"alpha", "one"}, {"beta", "two"}, {"gamma", "three"}}},
    {"line_appended_in_place",
     kNotes,
     true,
     1,
     inPlace(kNotes + "delta;four\r\n"),
     SaveOutcome::Written,
     ";\r\nalpha;one\r\ngamma;three\r\ndelta;four\r\n",
     {{"alpha", "one"}, {"gamma", "three"}, {"delta", "four"}}},
    {"line_fixed_by_rename",
     kNotes,
     true,
     1,
     byRename(";notes\r\nalpha;uno\r\nbeta;two\r\n\r\ngamma;three\r\n"),
     SaveOutcome::Written,
     ";\r\nalpha;uno\r\ngamma;three\r\n",
     {{"alpha", "uno"}, {"gamma", "three"}}},
    // Same length, same file: only the bytes tell.
    {"line_fixed_in_place_same_length",
     kNotes,
     true,
     1,
     inPlace(";notes\r\nalpha;ONE\r\nbeta;two\r\n\r\ngamma;three\r\n"),
     SaveOutcome::Written,
     ";\r\nalpha;ONE\r\ngamma;three\r\n",
     {{"alpha", "ONE"}, {"gamma", "three"}}},
    {"same_bytes_in_a_new_file", kNotes, true, 1, byRename(kNotes), SaveOutcome::Written,
     kAlphaGammaFile, kAlphaGamma},
    {"entry_moved_down",
     kNotes,
     true,
     1,
     inPlace(";notes\r\nzeta;six\r\nalpha;one\r\nbeta;two\r\ngamma;three\r\n"),
     SaveOutcome::Written,
     ";\r\nzeta;six\r\nalpha;one\r\ngamma;three\r\n",
     {{"zeta", "six"}, {"alpha", "one"}, {"gamma", "three"}}},
    // Two equal entries: the one the user saw goes while it still stands where it stood.
    {"equal_entry_at_its_own_place",
     ";\r\nbeta;two\r\nalpha;one\r\nbeta;two\r\n",
     true,
     2,
     inPlace(";\r\nbeta;two\r\nalpha;one\r\nbeta;two\r\ndelta;four\r\n"),
     SaveOutcome::Written,
     ";\r\nbeta;two\r\nalpha;one\r\ndelta;four\r\n",
     {{"beta", "two"}, {"alpha", "one"}, {"delta", "four"}}},
    {"equal_entry_moved_first_one_goes",
     ";\r\nbeta;two\r\nalpha;one\r\nbeta;two\r\n",
     true,
     2,
     inPlace(";\r\nzeta;six\r\nbeta;two\r\nalpha;one\r\nbeta;two\r\n"),
     SaveOutcome::Written,
     ";\r\nzeta;six\r\nalpha;one\r\nbeta;two\r\n",
     {{"zeta", "six"}, {"alpha", "one"}, {"beta", "two"}}},
    {"separator_changed",
     kNotes,
     true,
     1,
     byRename("|notes\r\nalpha|one\r\nbeta|two\r\n"),
     SaveOutcome::Written,
     "|\r\nalpha|one\r\n",
     {{"alpha", "one"}}},
    // The start-up's rule: an empty line is an entry, written back as the separator alone.
    {"empty_lines_kept_as_read",
     ";\r\nalpha;one\r\n\r\nbeta;two\r\n",
     false,
     0,
     inPlace(";\r\nalpha;one\r\n\r\nbeta;two\r\n\r\ngamma;three\r\n"),
     SaveOutcome::Written,
     ";\r\n;\r\nbeta;two\r\n;\r\ngamma;three\r\n",
     {{"", ""}, {"beta", "two"}, {"", ""}, {"gamma", "three"}}},
    {"replaced_by_a_list_holding_it",
     kNotes,
     true,
     1,
     byRename(";\r\nbeta;two\r\nomega;end\r\n"),
     SaveOutcome::Written,
     ";\r\nomega;end\r\n",
     {{"omega", "end"}}},
    // Nothing to remove: the other program's file stays byte for byte.
    {"entry_removed_outside", kNotes, true, 1,
     inPlace(";notes\r\nalpha;one\r\n\r\ngamma;three\r\n"), SaveOutcome::EntryGone,
     ";notes\r\nalpha;one\r\n\r\ngamma;three\r\n", kAlphaGamma},
    {"entry_changed_outside", kNotes, true, 1,
     inPlace(";notes\r\nalpha;one\r\nbeta;zwei\r\n\r\ngamma;three\r\n"), SaveOutcome::EntryGone,
     ";notes\r\nalpha;one\r\nbeta;zwei\r\n\r\ngamma;three\r\n", kAlphaGamma},
    {"replaced_by_another_list", kNotes, true, 1, byRename("|\r\nx|y\r\n"), SaveOutcome::EntryGone,
     "|\r\nx|y\r\n", kAlphaGamma},
    {"cr_only_line_ends", kNotes, true, 1, inPlace(";\ralpha;one\rbeta;two\r"),
     SaveOutcome::EntryGone, ";\ralpha;one\rbeta;two\r", kAlphaGamma},
    // Another file under the name, even with the same bytes, is another program's file.
    {"no_with_same_bytes_in_a_new_file",
     kNotes,
     true,
     std::nullopt,
     byRename(kNotes),
     SaveOutcome::NotWritten,
     kNotes,
     {{"alpha", "one"}, {"beta", "two"}, {"gamma", "three"}}},
    {"no_with_file_changed",
     kNotes,
     true,
     std::nullopt,
     inPlace(kNotes + "delta;four\r\n"),
     SaveOutcome::NotWritten,
     kNotes + "delta;four\r\n",
     {{"alpha", "one"}, {"beta", "two"}, {"gamma", "three"}}},
};

class OutsideChange : public test::TempDirTableTest<OutsideChangeCase> {};

TEST_P(OutsideChange, SaveLooksAtTheFileFirst)
{
    const OutsideChangeCase& c = GetParam();
    const std::string path = dir.file("words.txt");
    writeBytes(path, c.read);
    WordStore store;
    store.readDictionary(path, c.skipEmptyLines);
    if (c.deleted)
        store.removeEntry(*c.deleted);
    c.change(path);
    const std::vector<Entry> before = entriesOf(store);
    const std::uint64_t generation = store.Generation;

    EXPECT_EQ(store.saveDictionary(platform::SaveCalls::real()), c.outcome);

    EXPECT_EQ(readBytes(path), c.file);
    EXPECT_EQ(entriesOf(store), c.table);
    EXPECT_TRUE(store.Pending.empty());
    // An index the drill took from the table before it changed no longer counts.
    if (entriesOf(store) != before) {
        EXPECT_NE(store.Generation, generation);
    }
    // What was written is what the next save compares with.
    if (c.outcome == SaveOutcome::Written) {
        EXPECT_EQ(store.HeldBytes, c.file);
        EXPECT_EQ(store.HeldIdentity, platform::identityOf(path));
    }
    EXPECT_EQ(dir.names(), std::vector<std::string>{"words.txt"});
}

INSTANTIATE_TEST_SUITE_P(Table, OutsideChange, ::testing::ValuesIn(kOutsideChanges), test::rowName);

// A file that is no longer there, or that the program would refuse to read, is not written;
// the deletion waits for a later save.
struct RefusedSaveCase {
    const char* name;
    Change change;
    int code;
    const char* message;
};

const RefusedSaveCase kRefusedSaves[] = {
    {"removed", [](const std::string& path) { std::filesystem::remove(path); },
     IoError::FileNotFound, "File not found"},
    {"renamed_away", [](const std::string& path) { std::filesystem::rename(path, path + ".old"); },
     IoError::FileNotFound, "File not found"},
    {"folder_removed",
     [](const std::string& path) {
         std::filesystem::remove_all(std::filesystem::path(path).parent_path());
     },
     IoError::InvalidFilename, "Invalid filename"},
    {"replaced_by_utf16", byRename("\xFF\xFE;\0\r\0\n\0b\0e\0t\0a\0;\0t\0w\0o\0"s), IoError::Utf16,
     "Unicode (UTF-16) dictionary: save it as UTF-8"},
    {"grown_past_the_table",
     [](const std::string& path) {
         std::string file = ";\r\nbeta;two\r\n";
         for (int i = 0; i < WordStore::kTableSize; ++i)
             file += "x;" + std::to_string(i) + "\r\n";
         rewriteInPlace(path, file);
     },
     IoError::TooManyWords, "Too many words: a dictionary holds at most 10000"},
};

class RefusedSave : public test::TempDirTableTest<RefusedSaveCase> {};

TEST_P(RefusedSave, WritesNothingAndKeepsTheDeletion)
{
    const RefusedSaveCase& c = GetParam();
    const std::string path = dir.file("lists/words.txt");
    std::filesystem::create_directories(dir.path() / "lists");
    writeBytes(path, kNotes);
    WordStore store;
    store.readDictionary(path, true);
    store.removeEntry(1);
    c.change(path);
    const auto namesBefore = test::namesIn(dir.path());
    const std::string after = std::filesystem::exists(path) ? readBytes(path) : std::string();

    const auto error = ioErrorOf([&] { store.saveDictionary(platform::SaveCalls::real()); });

    ASSERT_TRUE(error.has_value());
    EXPECT_EQ(error->code(), c.code);
    EXPECT_STREQ(error->what(), c.message);
    EXPECT_EQ(test::namesIn(dir.path()), namesBefore);
    if (!after.empty()) {
        EXPECT_EQ(readBytes(path), after);
    }
    EXPECT_EQ(entriesOf(store), kAlphaGamma);
    ASSERT_EQ(store.Pending.size(), 1u);
    EXPECT_EQ(store.Pending[0].entry, (WordPair{"two", "beta"}));
}

INSTANTIATE_TEST_SUITE_P(Table, RefusedSave, ::testing::ValuesIn(kRefusedSaves), test::rowName);

// The program's own saves are no other program's change: a No right after a deletion still
// finds the file as it was written, and two deletions in a row both land.
TEST_F(TempDirTest, OwnSavesAreNotChanges)
{
    const std::string path = dir.file("words.txt");
    writeBytes(path, kNotes);
    WordStore store;
    store.readDictionary(path, true);
    store.removeEntry(0);
    EXPECT_EQ(store.saveDictionary(platform::SaveCalls::real()), SaveOutcome::Written);
    store.removeEntry(1);
    EXPECT_EQ(store.saveDictionary(platform::SaveCalls::real()), SaveOutcome::Written);
    EXPECT_EQ(readBytes(path), ";\r\nbeta;two\r\n");
    EXPECT_EQ(store.saveDictionary(platform::SaveCalls::real()), SaveOutcome::Written);
    EXPECT_EQ(readBytes(path), ";\r\nbeta;two\r\n");
}

// A deletion whose save failed is written by the next save, also into a file that another
// program changed meanwhile.
TEST_F(TempDirTest, FailedDeletionLandsWithTheNext)
{
    for (const bool changedMeanwhile : {false, true}) {
        SCOPED_TRACE(changedMeanwhile);
        const std::string path = dir.file("words.txt");
        writeBytes(path, kNotes);
        WordStore store;
        store.readDictionary(path, true);
        std::filesystem::rename(path, path + ".away");
        store.removeEntry(0);
        EXPECT_TRUE(
            ioErrorOf([&] { store.saveDictionary(platform::SaveCalls::real()); }).has_value());
        if (changedMeanwhile)
            rewriteInPlace(path + ".away", kNotes + "delta;four\r\n");
        std::filesystem::rename(path + ".away", path);

        store.removeEntry(1); // gamma, now that alpha has gone from the table
        EXPECT_EQ(store.saveDictionary(platform::SaveCalls::real()), SaveOutcome::Written);
        EXPECT_EQ(readBytes(path),
                  changedMeanwhile ? ";\r\nbeta;two\r\ndelta;four\r\n" : ";\r\nbeta;two\r\n");
        EXPECT_TRUE(store.Pending.empty());
    }
}

// Two windows on one list, each deleting: both deletions end up in the file, and neither
// brings the other's back.
TEST_F(TempDirTest, TwoTablesOnOneFileKeepBothDeletions)
{
    const std::string path = dir.file("words.txt");
    writeBytes(path, kNotes);
    WordStore first;
    WordStore second;
    first.readDictionary(path, true);
    second.readDictionary(path, true);

    first.removeEntry(0);
    EXPECT_EQ(first.saveDictionary(platform::SaveCalls::real()), SaveOutcome::Written);
    second.removeEntry(2);
    EXPECT_EQ(second.saveDictionary(platform::SaveCalls::real()), SaveOutcome::Written);
    EXPECT_EQ(readBytes(path), ";\r\nbeta;two\r\n");
    EXPECT_EQ(entriesOf(second), (std::vector<Entry>{{"beta", "two"}}));

    // The first one's No finds a file it did not write: nothing is written.
    EXPECT_EQ(first.saveDictionary(platform::SaveCalls::real()), SaveOutcome::NotWritten);
    EXPECT_EQ(readBytes(path), ";\r\nbeta;two\r\n");
}

} // namespace
} // namespace nivordo
