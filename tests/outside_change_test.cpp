// SPDX-FileCopyrightText: The Nivordo developers
// SPDX-License-Identifier: MIT
// Saves that look at the file first: what a save writes when another program changed the
// list since Nivordo read or wrote it, and what it leaves alone.
#include "platform/runtime/io_error.h"
#include "tests/support/child_process.h"
#include "tests/support/fault_injection.h"
#include "tests/support/io_error_of.h"
#include "tests/support/named_rows.h"
#include "tests/support/outside_edit.h"
#include "tests/support/store_entries.h"
#include "tests/support/temp_dir_test.h"
#include "words/dictionary.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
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

// kNotes written to `path` and read from there, empty lines skipped or kept.
WordStore notesRead(const std::string& path, bool skipEmptyLines)
{
    writeBytes(path, kNotes);
    WordStore store;
    store.readDictionary(path, skipEmptyLines, platform::SaveCalls::real());
    return store;
}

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

// Whether `store` has no deletions left that its file does not hold: a save of those alone
// has nothing to do.
bool nothingPending(WordStore& store)
{
    return !store.saveDeletions(platform::SaveCalls::real(), DeletionSave::Pending);
}

// The file that a save of `store`'s pending deletions makes of `bytes` put back at its list's
// place: those deletions, as the file shows them.
std::string pendingSavedInto(WordStore& store, const std::string& bytes)
{
    const std::filesystem::path path = store.heldFile();
    std::filesystem::create_directories(path.parent_path());
    writeBytes(path.string(), bytes);
    store.saveDeletions(platform::SaveCalls::real(), DeletionSave::Pending);
    return readBytes(path.string());
}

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
    store.readDictionary(path, c.skipEmptyLines, platform::SaveCalls::real());
    if (c.deleted)
        store.removeEntry(*c.deleted);
    c.change(path);
    const std::vector<Entry> before = entriesOf(store);
    const std::uint64_t generation = store.generation();

    EXPECT_EQ(store.saveDictionary(platform::SaveCalls::real()), c.outcome);

    EXPECT_EQ(readBytes(path), c.file);
    EXPECT_EQ(entriesOf(store), c.table);
    EXPECT_TRUE(nothingPending(store));
    // An index the drill took from the table before it changed no longer counts.
    if (entriesOf(store) != before) {
        EXPECT_NE(store.generation(), generation);
    }
    // What was written is what the next save compares with: read again, it is no change.
    if (c.outcome == SaveOutcome::Written) {
        EXPECT_EQ(store.heldIdentity(), platform::identityOf(path));
        EXPECT_FALSE(store.readAgain(platform::SaveCalls::real()));
    }
    EXPECT_EQ(dir.names(), std::vector<std::string>{"words.txt"});
}

INSTANTIATE_TEST_SUITE_P(Table, OutsideChange, ::testing::ValuesIn(kOutsideChanges), test::rowName);

// A file that is no longer there, or that the program would refuse to read, is not written;
// the deletion waits for a later save.
struct RefusedSaveCase {
    const char* name;
    Change change;
    IoError::Kind kind;
    const char* message;
};

const RefusedSaveCase kRefusedSaves[] = {
    {"removed", [](const std::string& path) { std::filesystem::remove(path); },
     IoError::Kind::FileNotFound, "File not found"},
    {"renamed_away", [](const std::string& path) { std::filesystem::rename(path, path + ".old"); },
     IoError::Kind::FileNotFound, "File not found"},
    {"folder_removed",
     [](const std::string& path) {
         std::filesystem::remove_all(std::filesystem::path(path).parent_path());
     },
     IoError::Kind::InvalidFilename, "Invalid filename"},
    {"replaced_by_utf16", byRename("\xFF\xFE;\0\r\0\n\0b\0e\0t\0a\0;\0t\0w\0o\0"s),
     IoError::Kind::Utf16, "Unicode (UTF-16) dictionary: save it as UTF-8"},
    {"grown_past_the_table",
     [](const std::string& path) {
         std::string file = ";\r\nbeta;two\r\n";
         for (int i = 0; i < WordStore::kTableSize; ++i)
             file += "x;" + std::to_string(i) + "\r\n";
         rewriteInPlace(path, file);
     },
     IoError::Kind::TooManyWords, "Too many words: a dictionary holds at most 10000"},
};

class RefusedSave : public test::TempDirTableTest<RefusedSaveCase> {};

TEST_P(RefusedSave, WritesNothingAndKeepsTheDeletion)
{
    const RefusedSaveCase& c = GetParam();
    const std::string path = dir.file("lists/words.txt");
    std::filesystem::create_directories(dir.path() / "lists");
    writeBytes(path, kNotes);
    WordStore store;
    store.readDictionary(path, true, platform::SaveCalls::real());
    store.removeEntry(1);
    c.change(path);
    const auto namesBefore = test::namesIn(dir.path());
    const std::string after = std::filesystem::exists(path) ? readBytes(path) : std::string();

    const auto error = ioErrorOf([&] { store.saveDictionary(platform::SaveCalls::real()); });

    ASSERT_TRUE(error.has_value());
    EXPECT_EQ(error->kind(), c.kind);
    EXPECT_STREQ(error->what(), c.message);
    EXPECT_EQ(test::namesIn(dir.path()), namesBefore);
    if (!after.empty()) {
        EXPECT_EQ(readBytes(path), after);
    }
    EXPECT_EQ(entriesOf(store), kAlphaGamma);
    EXPECT_EQ(pendingSavedInto(store, kNotes), kAlphaGammaFile);
}

// Read again, such a file leaves the table, the deletion and what the save compares with as
// they were, and writes nothing.
TEST_P(RefusedSave, ReadAgainKeepsTheTable)
{
    const RefusedSaveCase& c = GetParam();
    std::filesystem::create_directories(dir.path() / "lists");
    const std::string path = dir.file("lists/words.txt");
    WordStore store = notesRead(path, true);
    store.removeEntry(1);
    const std::uint64_t generation = store.generation();
    c.change(path);
    const auto namesBefore = test::namesIn(dir.path());

    const auto error = ioErrorOf([&] { store.readAgain(platform::SaveCalls::real()); });

    ASSERT_TRUE(error.has_value());
    EXPECT_EQ(error->kind(), c.kind);
    EXPECT_EQ(test::namesIn(dir.path()), namesBefore);
    EXPECT_EQ(entriesOf(store), kAlphaGamma);
    EXPECT_EQ(store.generation(), generation);
    EXPECT_EQ(store.heldFile(), path);
    // What the save compares with is still the file as first read, and the deletion waits.
    EXPECT_EQ(pendingSavedInto(store, kNotes), kAlphaGammaFile);
}

INSTANTIATE_TEST_SUITE_P(Table, RefusedSave, ::testing::ValuesIn(kRefusedSaves), test::rowName);

// The program's own saves are no other program's change: a No right after a deletion still
// finds the file as it was written, and two deletions in a row both land.
TEST_F(TempDirTest, OwnSavesAreNotChanges)
{
    const std::string path = dir.file("words.txt");
    writeBytes(path, kNotes);
    WordStore store;
    store.readDictionary(path, true, platform::SaveCalls::real());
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
        store.readDictionary(path, true, platform::SaveCalls::real());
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
        EXPECT_TRUE(nothingPending(store));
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
    first.readDictionary(path, true, platform::SaveCalls::real());
    second.readDictionary(path, true, platform::SaveCalls::real());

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

// ---------------------------------------------------------------------------------------------
// Another writer at work while a save runs.

// A list of `count` entries "w<i>;x<i>".
std::string numberedList(int count)
{
    std::string bytes = ";\r\n";
    for (int i = 0; i < count; ++i)
        bytes += "w" + std::to_string(i) + ";x" + std::to_string(i) + "\r\n";
    return bytes;
}

bool holdsLine(const std::string& bytes, const std::string& line)
{
    return bytes.find("\n" + line + "\r\n") != std::string::npos;
}

// Another program, in a child process, that changes the list when told to and says when it is
// done: it appends a line (as `>>` does), rewrites the list with the line added in place, or
// writes a new file with the line added and renames it over the list (as editors do).
class OutsideWriter {
public:
    enum Kind : char { Append = 'a', InPlace = 'i', ByRename = 'r' };

    explicit OutsideWriter(const std::string& path)
    {
        int toChild[2];
        int fromChild[2];
        if (::pipe(toChild) != 0 || ::pipe(fromChild) != 0)
            throw std::runtime_error("pipe failed");
        child_ = ::fork();
        if (child_ < 0)
            throw std::runtime_error("fork failed");
        if (child_ == 0) {
            ::close(toChild[1]);
            ::close(fromChild[0]);
            serve(path, toChild[0], fromChild[1]);
            ::_exit(0);
        }
        ::close(toChild[0]);
        ::close(fromChild[1]);
        to_ = toChild[1];
        from_ = fromChild[0];
    }
    ~OutsideWriter()
    {
        ::close(to_);
        test::waitFor(child_);
        ::close(from_);
    }
    OutsideWriter(const OutsideWriter&) = delete;
    OutsideWriter& operator=(const OutsideWriter&) = delete;

    /// Adds `line` to the list the `kind` way; returns once it is done.
    void change(Kind kind, const std::string& line) const
    {
        const std::string command = static_cast<char>(kind) + line + "\n";
        char done = 0;
        if (::write(to_, command.data(), command.size()) != static_cast<ssize_t>(command.size()) ||
            ::read(from_, &done, 1) != 1)
            throw std::runtime_error("the outside writer is gone");
    }

private:
    static void serve(const std::string& path, int in, int out)
    {
        FILE* commands = ::fdopen(in, "r");
        char buffer[256];
        while (std::fgets(buffer, sizeof buffer, commands)) {
            const std::string line = std::string(buffer + 1, std::strlen(buffer) - 2) + "\r\n";
            if (buffer[0] == Append) {
                const int fd = ::open(path.c_str(), O_WRONLY | O_APPEND);
                [[maybe_unused]] const ssize_t n = ::write(fd, line.data(), line.size());
                ::close(fd);
            } else if (buffer[0] == InPlace) {
                writeBytes(path, readBytes(path) + line);
            } else {
                replaceByRename(path, readBytes(path) + line);
            }
            if (::write(out, "d", 1) != 1)
                return;
        }
    }

    pid_t child_ = -1;
    int to_ = -1;
    int from_ = -1;
};

struct RaceRow {
    const char* name;
    bool hardLinked; // saved in place instead of by a new copy
};

class RaceWithAnotherWriter : public test::TempDirTableTest<RaceRow> {};

// The other program changes the list twice during a save, before two chosen calls of it: each
// call in turn for the first, each way of changing in turn, the second a few calls later (in
// the save's next attempt, when the first made it merge again). A change done before the
// save's last look at the list is in the list afterwards, and so is the deletion. An append
// lands wherever it comes with a new copy, also into the file the new copy replaced.
TEST_P(RaceWithAnotherWriter, NoChangeDoneBeforeTheLastLookIsLost)
{
    constexpr int kRounds = 150;
    constexpr size_t kMoments = 21; // more than the calls of one save and its retry
    const OutsideWriter::Kind kinds[] = {OutsideWriter::Append, OutsideWriter::InPlace,
                                         OutsideWriter::ByRename};
    const std::string path = dir.file("words.txt");
    writeBytes(path, numberedList(20));
    if (GetParam().hardLinked)
        std::filesystem::create_hard_link(path, dir.file("second-name.txt"));
    test::TempDir state;
    const OutsideWriter writer(path);
    int beforeTheLook = 0, afterTheLook = 0;
    for (int round = 0; round < kRounds; ++round) {
        const size_t moments[2] = {static_cast<size_t>(round) % kMoments,
                                   static_cast<size_t>(round) % kMoments + 1 +
                                       static_cast<size_t>(round) / kMoments % 7 * 2};
        const OutsideWriter::Kind kind = kinds[(static_cast<size_t>(round) / kMoments) % 3];
        const std::string lines[2] = {"outside-" + std::to_string(round) + ";o",
                                      "outside-" + std::to_string(round) + ";p"};
        SCOPED_TRACE("round " + std::to_string(round) + ", changes '" + static_cast<char>(kind) +
                     "' before calls " + std::to_string(moments[0]) + " and " +
                     std::to_string(moments[1]));
        WordStore store;
        store.readDictionary(path, true, platform::SaveCalls::real());
        const int index = round % store.WordCount;
        const std::string deleted =
            store.Words[index][kLeftPart] + ";" + store.Words[index][kRightPart];
        store.removeEntry(index);
        test::PlannedCalls calls;
        calls.pending = state.file("nivordo");
        bool changed[2] = {false, false};
        std::optional<size_t> lastLook;
        calls.before = [&](size_t at, test::Call call) {
            for (int i = 0; i < 2; ++i) {
                if (at == moments[i]) {
                    writer.change(kind, lines[i]);
                    changed[i] = true;
                }
            }
            if (call == test::Call::OpenToCompare)
                lastLook = at;
        };

        store.saveDictionary(calls);

        const std::string after = readBytes(path);
        for (int i = 0; i < 2; ++i) {
            if (changed[i] && lastLook && moments[i] <= *lastLook) {
                ++beforeTheLook;
                EXPECT_TRUE(holdsLine(after, lines[i]))
                    << "a change done before the last look was lost: " << lines[i];
                EXPECT_FALSE(holdsLine(after, deleted)) << "the deletion was lost";
            } else {
                ++afterTheLook;
            }
            if (changed[i] && kind == OutsideWriter::Append && !GetParam().hardLinked) {
                EXPECT_TRUE(holdsLine(after, lines[i])) << "an append was lost: " << lines[i];
            }
        }
        // Changes the save did not reach, made after it: the next round reads them.
        for (int i = 0; i < 2; ++i)
            if (!changed[i])
                writer.change(kind, lines[i]);
    }
    EXPECT_GT(beforeTheLook, kRounds / 2);
    EXPECT_GT(afterTheLook, 0);
}

const RaceRow kRaceRows[] = {{"new_copy", false}, {"in_place", true}};

INSTANTIATE_TEST_SUITE_P(Table, RaceWithAnotherWriter, ::testing::ValuesIn(kRaceRows),
                         test::rowName);

// Two Nivordo processes answer Yes at the same moment, each for another entry: both deletions
// land, every time.
TEST_F(TempDirTest, TwoProcessesSavingAtOnceKeepBothDeletions)
{
    constexpr int kRounds = 200;
    const std::string path = dir.file("words.txt");
    test::TempDir state;
    for (int round = 0; round < kRounds; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        writeBytes(path, numberedList(10));
        const int deletes[2] = {round % 5, 5 + round % 5};
        int ready[2];
        int go[2];
        ASSERT_EQ(::pipe(ready), 0);
        ASSERT_EQ(::pipe(go), 0);
        pid_t children[2];
        for (int i = 0; i < 2; ++i) {
            children[i] = test::startChild([&, i] {
                WordStore store;
                store.readDictionary(path, true, platform::SaveCalls::real());
                store.removeEntry(deletes[i]);
                char byte = 0;
                if (::write(ready[1], "r", 1) != 1 || ::read(go[0], &byte, 1) != 1)
                    return false;
                test::PlannedCalls calls;
                calls.pending = state.file("nivordo");
                // As the window does: tried again until the other's save has ended.
                SaveOutcome outcome = SaveOutcome::Locked;
                while ((outcome = store.saveDictionary(calls)) == SaveOutcome::Locked)
                    std::this_thread::sleep_for(std::chrono::milliseconds(1));
                return outcome == SaveOutcome::Written;
            });
        }
        char byte = 0;
        ASSERT_EQ(::read(ready[0], &byte, 1), 1);
        ASSERT_EQ(::read(ready[0], &byte, 1), 1);
        ASSERT_EQ(::write(go[1], "gg", 2), 2); // both at once
        for (const pid_t child : children) {
            const int status = test::waitFor(child);
            EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
        }
        for (const int fd : {ready[0], ready[1], go[0], go[1]})
            ::close(fd);
        const std::string after = readBytes(path);
        for (int i = 0; i < 10; ++i) {
            const std::string entry = "w" + std::to_string(i) + ";x" + std::to_string(i);
            const bool wasDeleted = i == deletes[0] || i == deletes[1];
            ASSERT_EQ(holdsLine(after, entry), !wasDeleted) << entry;
        }
    }
}

// A process that holds the list's lock and hangs: a save that takes its turn only if free gives
// it up at once, reads and writes nothing and keeps the deletion; the last save of a run waits
// briefly, then writes anyway, and takes in what was written meanwhile.
TEST_F(TempDirTest, ListHeldByAHungSaveIsNotWaitedFor)
{
    const std::string path = dir.file("words.txt");
    writeBytes(path, kNotes);
    test::HeldLock holder(path);
    WordStore store;
    store.readDictionary(path, true, platform::SaveCalls::real());
    store.removeEntry(1);
    test::PlannedCalls calls;

    EXPECT_EQ(store.saveDictionary(calls, LockTurn::IfFree), SaveOutcome::Locked);
    EXPECT_TRUE(calls.calls.empty()) << "nothing was read or written";
    EXPECT_EQ(readBytes(path), kNotes);

    rewriteInPlace(path, kNotes + "delta;four\r\n");
    EXPECT_EQ(store.saveDeletions(calls, DeletionSave::Pending, LockTurn::Last),
              SaveOutcome::Written);
    EXPECT_EQ(readBytes(path), kAlphaGammaFile + "delta;four\r\n");
    EXPECT_EQ(store.saveDeletions(calls, DeletionSave::Pending, LockTurn::Last), std::nullopt)
        << "nothing is left pending";
}

// What reading the list again after another program's change makes of the table: the file's
// entries by the empty-line rule of the first read; nothing for bytes the program already holds.
struct ReadAgainCase {
    const char* name;
    Change change;
    bool replaced;
    std::vector<Entry> table;
};

const std::vector<Entry> kAlphaBetaGamma = {{"alpha", "one"}, {"beta", "two"}, {"gamma", "three"}};

const ReadAgainCase kReadAgain[] = {
    {"unchanged", kNoChange, false, kAlphaBetaGamma},
    {"same_bytes_by_rename", byRename(kNotes), false, kAlphaBetaGamma},
    {"appended_in_place", inPlace(kNotes + "\r\ndelta;four\r\n"), true,
     {{"alpha", "one"}, {"beta", "two"}, {"gamma", "three"}, {"delta", "four"}}},
    {"replaced_by_rename", byRename(":\r\nbeta:zwei\r\n\r\ngamma:drei\r\n"), true,
     {{"beta", "zwei"}, {"gamma", "drei"}}},
    {"cut_to_the_separator", inPlace(";\r\n"), true, {}},
};

class ReadAgain : public test::TempDirTableTest<ReadAgainCase> {};

TEST_P(ReadAgain, TableBecomesTheFile)
{
    const ReadAgainCase& c = GetParam();
    const std::string path = dir.file("words.txt");
    WordStore store = notesRead(path, true);
    const std::uint64_t generation = store.generation();
    c.change(path);

    EXPECT_EQ(store.readAgain(platform::SaveCalls::real()), c.replaced);

    EXPECT_EQ(entriesOf(store), c.table);
    EXPECT_EQ(store.generation(), generation + (c.replaced ? 1 : 0));
    EXPECT_EQ(store.heldFile(), path);
    // A save compares the file with what was read last: this read. Read again, it is no change.
    EXPECT_EQ(store.heldIdentity(), platform::identityOf(path));
    EXPECT_FALSE(store.readAgain(platform::SaveCalls::real()));
}

INSTANTIATE_TEST_SUITE_P(Table, ReadAgain, ::testing::ValuesIn(kReadAgain), test::rowName);

// The table read at start-up keeps empty lines as entries: read again, it still does.
TEST_F(TempDirTest, ReadAgainKeepsTheEmptyLineRuleOfTheFirstRead)
{
    const std::string path = dir.file("words.txt");
    WordStore store = notesRead(path, false);
    rewriteInPlace(path, kNotes + "\r\n");
    EXPECT_TRUE(store.readAgain(platform::SaveCalls::real()));
    EXPECT_EQ(entriesOf(store), (std::vector<Entry>{{"alpha", "one"},
                                                    {"beta", "two"},
                                                    {"", ""},
                                                    {"gamma", "three"},
                                                    {"", ""}}));
}

// A deletion whose save failed stays out of the table read again and is saved later; one that
// the other program made too is left to it.
TEST_F(TempDirTest, PendingDeletionSurvivesReadingAgain)
{
    const std::string path = dir.file("words.txt");
    WordStore store = notesRead(path, true);
    store.removeEntry(1); // beta
    store.removeEntry(0); // alpha
    std::filesystem::rename(path, path + ".away");
    EXPECT_TRUE(ioErrorOf([&] { store.saveDictionary(platform::SaveCalls::real()); }));
    writeBytes(path, ";\r\nalpha;one\r\ngamma;three\r\ndelta;four\r\n");

    EXPECT_TRUE(store.readAgain(platform::SaveCalls::real()));

    EXPECT_EQ(entriesOf(store), (std::vector<Entry>{{"gamma", "three"}, {"delta", "four"}}));
    EXPECT_EQ(readBytes(path), ";\r\nalpha;one\r\ngamma;three\r\ndelta;four\r\n");
    // Only alpha waits: beta, which the other program gave back meanwhile, is its own again.
    rewriteInPlace(path, ";\r\nalpha;one\r\nbeta;two\r\ngamma;three\r\ndelta;four\r\n");
    EXPECT_EQ(store.saveDeletions(platform::SaveCalls::real(), DeletionSave::Pending),
              SaveOutcome::Written);
    EXPECT_EQ(readBytes(path), ";\r\nbeta;two\r\ngamma;three\r\ndelta;four\r\n");
    EXPECT_TRUE(nothingPending(store));
}

// What the program wrote itself is no change: reading it again replaces nothing.
TEST_F(TempDirTest, OwnSaveIsNotReadAgain)
{
    const std::string path = dir.file("words.txt");
    WordStore store = notesRead(path, true);
    store.removeEntry(1);
    EXPECT_EQ(store.saveDictionary(platform::SaveCalls::real()), SaveOutcome::Written);
    const std::uint64_t generation = store.generation();
    EXPECT_FALSE(store.readAgain(platform::SaveCalls::real()));
    EXPECT_EQ(store.generation(), generation);
    EXPECT_EQ(entriesOf(store), kAlphaGamma);
}

// Delete's question is answered after another program changed the list and the table was
// read again: Yes removes the entry the question named, wherever the file holds it now, and
// nothing else; No, and Yes on an entry removed or changed meanwhile, keep the other program's
// bytes as they are. Each list was saved once after an earlier deletion, so that a rewrite of an
// unchanged table would show (it has CR LF line ends, the other program's have LF alone).
struct AnsweredCase {
    const char* name;
    std::vector<std::string> read; // the list as the question was asked, as "left;right" lines
    int card;                      // the entry the question named
    std::vector<std::string> now;  // the list as another program left it, read again
    bool confirmed;
    std::optional<int> removed; // the entry of `now` that goes
};

// `lines` as a list file with LF line ends, as a script or an editor may write it.
std::string listOf(const std::vector<std::string>& lines)
{
    std::string file = ";\n";
    for (const std::string& line : lines)
        file += line + "\n";
    return file;
}

const std::vector<std::string> kFour = {"w0;t0", "w1;t1", "w2;t2", "w3;t3"};

const AnsweredCase kAnswered[] = {
    {"unchanged", kFour, 1, kFour, true, 1},
    {"card_removed", kFour, 1, {"w0;t0", "w2;t2", "w3;t3"}, true, std::nullopt},
    {"card_moved", kFour, 1, {"w0;t0", "w2;t2", "w3;t3", "w1;t1"}, true, 3},
    {"card_corrected", kFour, 0, {"w0;t0 (fixed)", "w1;t1", "w2;t2", "w3;t3"}, true, std::nullopt},
    {"card_duplicated_far_off", kFour, 3, {"w3;t3", "w0;t0", "w1;t1", "w2;t2", "w3;t3"}, true, 4},
    {"card_duplicated_at_its_place", kFour, 1, {"w0;t0", "w1;t1", "w1;t1", "w2;t2"}, true, 1},
    {"last_entry_removed", kFour, 3, {"w0;t0", "w1;t1", "w2;t2"}, true, std::nullopt},
    {"last_entry_others_changed", kFour, 3, {"w0;t0", "w2;t2", "w3;t3"}, true, 2},
    {"only_entry", {"w0;t0"}, 0, {"w0;t0", "w1;t1"}, true, 0},
    {"only_entry_removed", {"w0;t0"}, 0, {}, true, std::nullopt},
    {"no_card_removed", kFour, 1, {"w0;t0", "w2;t2", "w3;t3"}, false, std::nullopt},
    {"no_card_moved", kFour, 1, {"w1;t1", "w0;t0", "w2;t2", "w3;t3"}, false, std::nullopt},
};

class AnsweredAfterAChange : public test::TempDirTableTest<AnsweredCase> {};

TEST_P(AnsweredAfterAChange, RemovesOnlyTheNamedEntry)
{
    const AnsweredCase& c = GetParam();
    const std::string path = dir.file("words.txt");
    std::vector<std::string> first = c.read;
    first.push_back("earlier;deletion");
    writeBytes(path, listOf(first));
    WordStore store;
    store.readDictionary(path, true, platform::SaveCalls::real());
    store.removeEntry(store.WordCount - 1);
    ASSERT_EQ(store.saveDictionary(platform::SaveCalls::real()), SaveOutcome::Written);
    const Removal named{store.Words[c.card], c.card};
    rewriteInPlace(path, listOf(c.now));
    ASSERT_TRUE(store.readAgain(platform::SaveCalls::real()));

    const DeleteDecision decision = decideDeletion(store, named, c.confirmed);

    EXPECT_EQ(decision.index, c.removed);
    EXPECT_EQ(decision.gone, c.confirmed && !c.removed);
    if (decision.index)
        store.removeEntry(*decision.index);
    store.saveDeletions(platform::SaveCalls::real(), DeletionSave::SinceRead, LockTurn::IfFree);
    std::string expected = listOf(c.now);
    if (c.removed) {
        std::vector<std::string> left = c.now;
        left.erase(left.begin() + *c.removed);
        expected = ";\r\n";
        for (const std::string& line : left)
            expected += line + "\r\n";
    }
    EXPECT_EQ(readBytes(path), expected);
}

INSTANTIATE_TEST_SUITE_P(Table, AnsweredAfterAChange, ::testing::ValuesIn(kAnswered),
                         test::rowName);

} // namespace
} // namespace nivordo
