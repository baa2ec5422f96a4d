// SPDX-FileCopyrightText: The Nivordo developers
// SPDX-License-Identifier: MIT

// Hostile inputs read as a dictionary (both variants) and as the settings file: each gives a
// clear error or a sound result at once, and none is changed by being read. And a read that
// the system refuses half-way, for every reader of the program's files.
#include "app/settings_file.h"
#include "app/user_dictionaries.h"
#include "lang/ini_file.h"
#include "platform/runtime/io_error.h"
#include "tests/support/fault_injection.h"
#include "tests/support/io_error_of.h"
#include "tests/support/named_rows.h"
#include "tests/support/store_entries.h"
#include "words/dictionary.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <functional>
#include <optional>
#include <random>
#include <stdexcept>
#include <string>
#include <string_view>
#include <sys/stat.h>
#include <sys/types.h>
#include <vector>

namespace nivordo {
namespace {

using namespace test;
namespace fs = std::filesystem;
using test::PrintTo;

// The two entries every store holds before it reads a hostile input.
const std::vector<Entry> kBefore = {{"dog", "Hund"}, {"cat", "Katze"}};

std::string randomBytes(size_t size, unsigned seed)
{
    std::mt19937 random(seed);
    // Draws ints because the standard does not allow a char type here; the cast below brings 0 to
    // 255 into a char.
    std::uniform_int_distribution<int> byte(0, 255);
    std::string bytes(size, '\0');
    for (char& c : bytes)
        c = static_cast<char>(byte(random));
    return bytes;
}

// Every byte value but the three that end a line or the text, around a separator of 0xFF.
std::string everyByteFile()
{
    std::string file = "\xff\r\n";
    // Stops before 255, which is the separator. Leaving out 10, 13 and 26 makes 252 lines; byte 65
    // gives a line of L, A, 0xFF, R, A.
    for (int b = 0; b < 255; ++b) {
        if (b == '\r' || b == '\n' || b == 26)
            continue;
        file += 'L';
        file += static_cast<char>(b);
        file += '\xff';
        file += 'R';
        file += static_cast<char>(b);
        file += "\r\n";
    }
    return file;
}

constexpr size_t kHugeLine = 100u << 20;

// memcmp by pages: a byte-by-byte loop takes seconds over 100 MB in a debug build.
bool allNul(std::string_view bytes)
{
    static const char zeros[4096] = {};
    for (size_t at = 0; at < bytes.size(); at += sizeof zeros) {
        // The last piece may be short: 5000 bytes are compared as 4096 and then 904. Comparing a
        // whole page there would read past the end of the text.
        const size_t n = std::min(sizeof zeros, bytes.size() - at);
        if (std::memcmp(bytes.data() + at, zeros, n) != 0)
            return false;
    }
    return true;
}

// `head`, then a hole of `fill` NUL bytes, then `tail`. Sparse, so 100 MB cost no disk time.
void writeHugeFile(const std::string& path, std::string_view head, size_t fill,
                   std::string_view tail)
{
    // The order builds the file front to back: the head must exist before resize_file can extend
    // it, the extension reads as NUL bytes, and append mode puts the tail after the hole.
    writeBytes(path, head);
    fs::resize_file(path, head.size() + fill);
    std::ofstream out(path, std::ios::binary | std::ios::app);
    out.write(tail.data(), static_cast<std::streamsize>(tail.size()));
    // The destructor would drop a write error silently, so the flush brings it out here.
    if (!out.flush())
        throw std::runtime_error("cannot write " + path);
}

std::string linesFile(int lines)
{
    std::string file = ";\r\n";
    // Piece by piece: GCC 12 at -O2 and above warns falsely (-Wrestrict) about "w" + string.
    for (int i = 0; i < lines; ++i) {
        const std::string number = std::to_string(i);
        file.append("w").append(number).append(";v").append(number).append("\r\n");
    }
    return file;
}

// A read either fails with this error and leaves the table as it was, or succeeds and the
// check says whether the table is sound.
struct DictionaryOutcome {
    std::optional<IoError::Kind> refused; // nothing: the read succeeds
    const char* message = "";
    // Called only after a successful read, so it may stay empty when refused is set and must be
    // given when it is not; calling an empty std::function throws.
    std::function<void(const WordStore&)> check;
};

// One input with what each of its two readers must make of it. For settings there is no refusal to
// expect: the reader gives back a Settings whatever the file is, with empty fields where it cannot
// use the file.
struct HostileInput {
    const char* name;
    std::function<std::string(const TempDir&)> make; // makes the input, returns its path
    DictionaryOutcome dictionary;
    std::function<void(const Settings&)> settings;
};

void noLineBytes(const std::string& text)
{
    EXPECT_EQ(text.find_first_of(std::string_view("\r\n\x1a", 3)), std::string::npos);
}

void soundTable(const WordStore& store)
{
    EXPECT_GE(store.WordCount, 0);
    EXPECT_LE(store.WordCount, WordStore::kTableSize);
    for (const Entry& entry : entriesOf(store)) {
        noLineBytes(entry.first);
        noLineBytes(entry.second);
        // The first separator on a line splits it, so only the left part is sure to have none. In
        // nul_bytes the line NUL ; NUL ; NUL gives a left part of one NUL and a right part of NUL
        // ; NUL.
        EXPECT_EQ(entry.first.find(store.Separator), std::string::npos);
    }
}

// Expected for files that cannot be read as settings, and also for longest_line_allowed: a
// dictionary of that size is accepted, but the settings reader takes nothing from it.
void emptySettings(const Settings& settings)
{
    EXPECT_EQ(settings.dictionaryPath, "");
    EXPECT_EQ(settings.langName, "");
}

const DictionaryOutcome kAccessDenied{IoError::Kind::AccessDenied, "File access denied", {}};

// The longest line of a dictionary file that is not too large to read.
constexpr size_t kLongestLine = WordStore::kMaxFileBytes - 14;

// A relative first line is taken against the working folder when read.
std::string inWorkingFolder(const std::string& name)
{
    return (fs::current_path() / name).string();
}

std::vector<HostileInput> hostileInputs()
{
    using namespace std::string_literals;
    return {
        {"random_binary",
         [](const TempDir& d) {
             // What 256 KiB of random bytes parse to is not written down, so both checks ask only
             // for a sound result. The fixed seed keeps the input the same from run to run.
             writeBytes(d.file("binary"), randomBytes(256 << 10, 7));
             return d.file("binary");
         },
         {std::nullopt, "", soundTable},
         [](const Settings& s) {
             noLineBytes(s.dictionaryPath);
             noLineBytes(s.langName);
         }},
        {"every_byte_value",
         [](const TempDir& d) {
             writeBytes(d.file("bytes"), everyByteFile());
             return d.file("bytes");
         },
         {std::nullopt, "",
          [](const WordStore& store) {
              ASSERT_EQ(store.WordCount, 252);
              EXPECT_EQ(store.Separator, '\xff');
              // Counts entries apart from b, because the skipped bytes have no entry: byte 27
              // stands at index 24.
              int i = 0;
              for (int b = 0; b < 255; ++b) {
                  if (b == '\r' || b == '\n' || b == 26)
                      continue;
                  EXPECT_EQ(store.Words[i][kLeftPart], "L"s + static_cast<char>(b)) << "byte " << b;
                  EXPECT_EQ(store.Words[i][kRightPart], "R"s + static_cast<char>(b))
                      << "byte " << b;
                  ++i;
              }
          }},
         [](const Settings& s) { EXPECT_EQ(s.dictionaryPath, inWorkingFolder("\xff")); }},
        {"nul_bytes",
         [](const TempDir& d) {
             // The s suffix keeps the whole literal; taken as a plain C string it would end at the
             // first NUL. It holds the separator line and two entries, with NULs at the start and
             // the end of parts.
             writeBytes(d.file("nul"), ";\r\n\0a;b\0\r\n\0;\0;\0\r\n"s);
             return d.file("nul");
         },
         {std::nullopt, "",
          [](const WordStore& store) {
              EXPECT_EQ(entriesOf(store),
                        (std::vector<Entry>{{"\0a"s, "b\0"s}, {"\0"s, "\0;\0"s}}));
          }},
         [](const Settings& s) {
             // As settings, the first line is the dictionary's path and the second the language
             // name, so the separator line becomes a file name and the first entry, NULs and all,
             // a language.
             EXPECT_EQ(s.dictionaryPath, inWorkingFolder(";"));
             EXPECT_EQ(s.langName, "\0a;b\0"s);
         }},
        {"huge_single_line",
         [](const TempDir& d) {
             writeHugeFile(d.file("huge"), ";\r\nleft;", kHugeLine, "end;\r\n");
             return d.file("huge");
         },
         {IoError::Kind::TooLarge, "Dictionary too large: a dictionary holds at most 16 MiB", {}},
         emptySettings},
        {"longest_line_allowed",
         [](const TempDir& d) {
             // Exactly at the limit: the head has 8 bytes and the tail 6, together the 14 taken
             // off in kLongestLine, so the file is kMaxFileBytes long.
             writeHugeFile(d.file("long"), ";\r\nleft;", kLongestLine, "end;\r\n");
             return d.file("long");
         },
         {std::nullopt, "",
          [](const WordStore& store) {
              ASSERT_EQ(store.WordCount, 1);
              EXPECT_EQ(store.Words[0][kLeftPart], "left");
              const std::string& right = store.Words[0][kRightPart];
              // The hole plus "end;": that semicolon stays in the text, since only the first one
              // on the line separates.
              EXPECT_EQ(right.size(), kLongestLine + 4);
              EXPECT_TRUE(allNul(std::string_view(right).substr(0, kLongestLine)));
              EXPECT_TRUE(right.ends_with("end;"));
          }},
         emptySettings},
        {"entries_10001",
         [](const TempDir& d) {
             writeBytes(d.file("big"), linesFile(WordStore::kTableSize + 1));
             return d.file("big");
         },
         {IoError::Kind::TooManyWords, "Too many words: a dictionary holds at most 10000", {}},
         [](const Settings& s) {
             EXPECT_EQ(s.dictionaryPath, inWorkingFolder(";"));
             EXPECT_EQ(s.langName, "w0;v0");
         }},
        {"folder",
         [](const TempDir& d) {
             fs::create_directory(d.path() / "folder");
             writeBytes(d.file("folder/inside.txt"), ";\r\na;b\r\n");
             return d.file("folder");
         },
         kAccessDenied, emptySettings},
        {"fifo_without_writer",
         [](const TempDir& d) {
             // A plain open of a FIFO for reading waits until a writer comes, and none does here,
             // so a reader that opened it that way would hang the test.
             if (::mkfifo(d.file("fifo").c_str(), 0600) != 0)
                 throw std::runtime_error("mkfifo failed");
             return d.file("fifo");
         },
         kAccessDenied, emptySettings},
        {"dev_zero", [](const TempDir&) { return "/dev/zero"s; }, kAccessDenied, emptySettings},
        {"dev_urandom", [](const TempDir&) { return "/dev/urandom"s; }, kAccessDenied,
         emptySettings},
        {"missing_folder",
         [](const TempDir& d) { return d.file("no/such/folder/words.txt"); },
         {IoError::Kind::InvalidFilename, "Invalid filename", {}},
         emptySettings},
    };
}

class HostileRead : public ::testing::TestWithParam<HostileInput> {};

TEST_P(HostileRead, AsDictionary)
{
    const HostileInput& input = GetParam();
    TempDir dir;
    const std::string path = input.make(dir);
    const Snapshot before = Snapshot::of(path);

    for (const bool skipEmptyLines : {false, true}) {
        SCOPED_TRACE(skipEmptyLines ? "skipping empty lines" : "keeping empty lines");
        WordStore store;
        // Gives the store something to lose. WordPair takes the right part first, so these are the
        // same pairs that kBefore lists left part first.
        store.Separator = ';';
        store.Words[0] = {"Hund", "dog"};
        store.Words[1] = {"Katze", "cat"};
        store.WordCount = 2;

        const auto error = ioErrorOf(
            [&] { store.readDictionary(path, skipEmptyLines, platform::SaveCalls::real()); });

        if (input.dictionary.refused) {
            ASSERT_TRUE(error.has_value());
            EXPECT_EQ(error->kind(), input.dictionary.refused);
            EXPECT_STREQ(error->what(), input.dictionary.message);
            // Holds for each refusal, TooManyWords included: that one may have written over
            // entries by the time it stops, so only its count is compared.
            EXPECT_EQ(store.WordCount, 2);
            if (error->kind() != IoError::Kind::TooManyWords) { // that one stops part-way through
                EXPECT_EQ(entriesOf(store), kBefore);
            }
        } else {
            // The text after << is evaluated only if the assertion fails, so what() is not called
            // on an empty optional.
            ASSERT_FALSE(error.has_value()) << error->what();
            input.dictionary.check(store);
        }
    }
    EXPECT_EQ(Snapshot::of(path), before);
}

TEST_P(HostileRead, AsSettingsFile)
{
    const HostileInput& input = GetParam();
    TempDir dir;
    const std::string path = input.make(dir);
    const Snapshot before = Snapshot::of(path);

    input.settings(readSettings(path, platform::SaveCalls::real()));

    EXPECT_EQ(Snapshot::of(path), before);
}

INSTANTIATE_TEST_SUITE_P(Inputs, HostileRead, ::testing::ValuesIn(hostileInputs()), test::rowName);

// Each reader reads through the calls it is handed, so that a failed read is the reader's
// own failure: the error, or what the reader gives for a file it cannot read.
struct FailedRead {
    const char* name;
    // Gives back one string, whether the reader throws or falls back on a default, so that readers
    // that fail in different ways fit one table.
    std::function<std::string(const TempDir&, const platform::SaveCalls&)> read;
    const char* whenRead;
    const char* whenReadFails;
};

const FailedRead kFailedReads[] = {
    {"dictionary",
     [](const TempDir& d, const platform::SaveCalls& calls) {
         writeBytes(d.file("words.txt"), ";\r\ndog;Hund\r\n");
         WordStore store;
         const auto error =
             ioErrorOf([&] { store.readDictionary(d.file("words.txt"), true, calls); });
         return error ? error->what() : store.Words[0][kLeftPart];
     },
     "dog", "I/O error 5"},
    {"dictionary_read_again",
     [](const TempDir& d, const platform::SaveCalls& calls) {
         writeBytes(d.file("words.txt"), ";\r\ndog;Hund\r\n");
         WordStore store;
         // The first read uses the real calls, so the planned failure meets readAgain. The file is
         // rewritten in between: "cat" can come only from the second read.
         store.readDictionary(d.file("words.txt"), true, platform::SaveCalls::real());
         writeBytes(d.file("words.txt"), ";\r\ncat;Katze\r\n");
         const auto error = ioErrorOf([&] { store.readAgain(calls); });
         return error ? error->what() : store.Words[0][kLeftPart];
     },
     "cat", "I/O error 5"},
    {"settings",
     [](const TempDir& d, const platform::SaveCalls& calls) {
         writeBytes(d.file("nivordo.ini"), "/lists/words.txt\r\ngerman\r\n");
         return readSettings(d.file("nivordo.ini"), calls).langName;
     },
     "german", ""},
    {"recent_lists",
     [](const TempDir& d, const platform::SaveCalls& calls) {
         writeBytes(d.file("nivordo-recent"), "/lists/words.txt\r\n");
         const std::vector<std::string> lists = readRecentLists(d.file("nivordo-recent"), calls);
         return lists.empty() ? std::string() : lists.front();
     },
     "/lists/words.txt", ""},
    {"language",
     [](const TempDir& d, const platform::SaveCalls& calls) {
         writeBytes(d.file("german"), "[german]\r\nStart=Los\r\n");
         // The last argument is the fallback, here the same word as the key, so a failed read
         // gives "Start" instead of "Los".
         return IniFile(d.file("german"), calls).readString("german", "Start", "Start");
     },
     "Los", "Start"},
    {"offered_lists",
     [](const TempDir& d, const platform::SaveCalls& calls) {
         fs::create_directories(d.path() / "shipped");
         fs::create_directories(d.path() / "user/dictionaries");
         writeBytes(d.file("shipped/old.txt"), ";\r\n");
         writeBytes(d.file("shipped/new.txt"), ";\r\n");
         // The record names old.txt only, so new.txt is new to this user and is copied to the
         // folder. When the record cannot be read, new.txt must stay out.
         writeBytes(d.file("user/offered-lists"), "old.txt\n");
         provideUserDictionaries(d.file("shipped"), d.file("user/dictionaries"), calls);
         // Without the record, every list shipped now counts as offered before.
         return fs::exists(d.path() / "user/dictionaries/new.txt") ? "new.txt offered" : "";
     },
     "new.txt offered", ""},
};

class FailingRead : public ::testing::TestWithParam<FailedRead> {};

TEST_P(FailingRead, FailsAsAFileThatCannotBeRead)
{
    const FailedRead& c = GetParam();
    PlannedCalls failing;
    failing.failure = PlannedCalls::Failure{Call::Read, 0, EIO};
    // Each run gets its own folder. This matters for offered_lists, where the new.txt copied by
    // the first run would otherwise still be there in the second and hide the failure.
    EXPECT_EQ(c.read(TempDir(), PlannedCalls()), c.whenRead);
    EXPECT_EQ(c.read(TempDir(), failing), c.whenReadFails);
    // Shows that the reader went through the calls it was handed. Without it, a reader that gave
    // its fallback for some other reason would pass.
    ASSERT_FALSE(failing.calls.empty());
    EXPECT_EQ(failing.calls.front(), Call::Read);
}

INSTANTIATE_TEST_SUITE_P(Readers, FailingRead, ::testing::ValuesIn(kFailedReads), test::rowName);

} // namespace
} // namespace nivordo
