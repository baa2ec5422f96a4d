// SPDX-FileCopyrightText: The Nivordo developers
// SPDX-License-Identifier: MIT
#include "app/settings_file.h"
#include "platform/runtime/io_error.h"
#include "tests/support/io_error_of.h"
#include "tests/support/named_rows.h"
#include "tests/support/temp_dir_test.h"

#include <gtest/gtest.h>

#include <filesystem>

using namespace std::string_literals;

namespace nivordo {
namespace {

using test::PrintTo;

using test::ioErrorOf;
using test::readBytes;
using test::TempDir;
using test::writeBytes;
namespace fs = std::filesystem;

// Checks how the two lines of the settings file, a word list's path and a language name, are read
// and written, using files in a temporary folder. Reads are compared as the two fields of a
// Settings, writes as raw bytes, so line ends and odd bytes count too. Reading yields empty fields
// where it finds nothing usable, while a failed write throws an IoError. Later tests tie the two
// together: values are written and read back, and a write may have to take the first line from the
// file already there.
class SettingsFile : public test::TempDirTest {
protected:
    // Only a name inside the folder: no file exists here until a test writes one, which the
    // missing-file test relies on.
    std::string path = dir.file("nivordo.ini");
};

TEST(SettingsFilePath, IsBesideTheExecutable)
{
    EXPECT_EQ(settingsFilePath("/opt/nivordo"), "/opt/nivordo/nivordo.ini");
    EXPECT_EQ(settingsFilePath("/home/me/my programs"), "/home/me/my programs/nivordo.ini");
}

TEST_F(SettingsFile, MissingFileGivesTwoEmptyLines)
{
    const Settings settings = readSettings(path, platform::SaveCalls::real());
    EXPECT_EQ(settings.dictionaryPath, "");
    EXPECT_EQ(settings.langName, "");
}

// Reading must not throw for a path that cannot be opened, so a bad location looks the same to the
// caller as a first start.
TEST_F(SettingsFile, UnreadablePathsGiveTwoEmptyLinesWithoutFailing)
{
    // A regular file named "plain" lets one of the paths below use a file as if it were a folder.
    writeBytes(dir.file("plain"), "x\r\ny\r\n");
    // The empty path needs the s suffix: a braced list in a range-for must hold a single type, and
    // a bare "" is not a std::string.
    for (const std::string& bad : {dir.path().string(), dir.file("nofolder/nivordo.ini"),
                                   dir.file("plain/nivordo.ini"), ""s}) {
        SCOPED_TRACE(bad);
        const Settings settings = readSettings(bad, platform::SaveCalls::real());
        EXPECT_EQ(settings.dictionaryPath, "");
        EXPECT_EQ(settings.langName, "");
    }
}

// One file content and the two fields expected from it.
struct ReadCase {
    const char* name;
    std::string file;
    std::string dictionaryPath;
    std::string langName;
};

// LF ends a line and CR is dropped wherever it stands, so "/a.txt\rgerman\r" is the single line
// "/a.txtgerman". Ctrl-Z (0x1A) cuts only its own line: "/a\x1a.txt" gives "/a", and "german" is
// still read from the line after. Blanks and non-ASCII bytes come through unchanged.
const ReadCase kReadCases[] = {
    {"two_lines", "/home/me/words.txt\r\ngerman\r\n", "/home/me/words.txt", "german"},
    {"one_line", "/home/me/words.txt\r\n", "/home/me/words.txt", ""},
    {"one_line_without_end", "/home/me/words.txt", "/home/me/words.txt", ""},
    {"third_line_ignored", "/a.txt\r\ngerman\r\nfrench\r\n", "/a.txt", "german"},
    {"empty_file", "", "", ""},
    {"empty_first_line", "\r\ngerman\r\n", "", "german"},
    {"lf", "/a.txt\ngerman\n", "/a.txt", "german"},
    {"lone_cr_dropped", "/a.txt\rgerman\r", "/a.txtgerman", ""},
    {"lone_cr_inside_line", "/a\r.txt\r\nger\rman\r\n", "/a.txt", "german"},
    {"ctrl_z_at_line_2_start", "/a.txt\r\n\x1agerman\r\n", "/a.txt", ""},
    {"ctrl_z_mid_line_1", "/a\x1a.txt\r\ngerman\r\n", "/a", "german"},
    {"ctrl_z_mid_line_2", "/a.txt\r\nger\x1aman\r\n", "/a.txt", "ger"},
    {"blanks_kept", "/ my words/a b.txt \r\n german \r\n", "/ my words/a b.txt ", " german "},
    {"bytes_as_stored", "/home/j\xE4ger/W\xC3\xB6rter.txt\r\nd\xE4nisch\r\n",
     "/home/j\xE4ger/W\xC3\xB6rter.txt", "d\xE4nisch"},
};

class SettingsRead : public test::TempDirTableTest<ReadCase> {};

TEST_P(SettingsRead, Lines)
{
    const std::string path = dir.file("nivordo.ini");
    writeBytes(path, GetParam().file);
    const Settings settings = readSettings(path, platform::SaveCalls::real());
    EXPECT_EQ(settings.dictionaryPath, GetParam().dictionaryPath);
    EXPECT_EQ(settings.langName, GetParam().langName);
}

INSTANTIATE_TEST_SUITE_P(Table, SettingsRead, ::testing::ValuesIn(kReadCases), test::rowName);

TEST_F(SettingsFile, WriteSettingsWritesTwoCrLfLines)
{
    // The old 57 bytes are longer than the 28 written, so leftovers would show if the file were
    // overwritten in place without being shortened.
    writeBytes(path, "old contents that are longer than the new ones\r\nx\r\ny\r\nz\r\n");
    writeSettings(path, {"/home/me/words.txt", "german"}, platform::SaveCalls::real());
    EXPECT_EQ(readBytes(path), "/home/me/words.txt\r\ngerman\r\n");
}

// Empty values still get their line ends, so the file holds four bytes rather than none.
TEST_F(SettingsFile, WriteSettingsWithEmptyValues)
{
    writeSettings(path, {"", ""}, platform::SaveCalls::real());
    EXPECT_EQ(readBytes(path), "\r\n\r\n");
    const Settings settings = readSettings(path, platform::SaveCalls::real());
    EXPECT_EQ(settings.dictionaryPath, "");
    EXPECT_EQ(settings.langName, "");
}

// Writing the first line alone replaces the whole file: "german" is gone afterwards and the
// language reads back empty.
TEST_F(SettingsFile, FirstLineAloneLeavesOneLine)
{
    writeSettings(path, {"/old.txt", "german"}, platform::SaveCalls::real());
    writeSettingsFirstLine(path, "/new words.txt", platform::SaveCalls::real());
    EXPECT_EQ(readBytes(path), "/new words.txt\r\n");
    const Settings settings = readSettings(path, platform::SaveCalls::real());
    EXPECT_EQ(settings.dictionaryPath, "/new words.txt");
    EXPECT_EQ(settings.langName, "");
}

// The first row holds a lone 0xE4, which is not valid UTF-8, and the third holds valid UTF-8. Both
// must pass through as plain bytes, as must the tab, the outer blanks and the INI punctuation.
TEST_F(SettingsFile, PathsWithBlanksAndNonAsciiBytesRoundTrip)
{
    const Settings rows[] = {
        {"/home/me/my words/d\xE4nisch.txt", "d\xE4nisch"},
        {"/ lead and trail blanks/ ", " lang "},
        {"/home/me/\xC3\xBC\xC3\x9F\xE2\x82\xAC.txt", "\xD1\x80\xD1\x83\xD1\x81"},
        {"/tab\there.txt", "x;y=z[]"},
    };
    for (const Settings& written : rows) {
        SCOPED_TRACE(written.dictionaryPath);
        writeSettings(path, written, platform::SaveCalls::real());
        EXPECT_EQ(readBytes(path), written.dictionaryPath + "\r\n" + written.langName + "\r\n");
        const Settings read = readSettings(path, platform::SaveCalls::real());
        EXPECT_EQ(read.dictionaryPath, written.dictionaryPath);
        EXPECT_EQ(read.langName, written.langName);
    }
}

// Both write functions must give the same kind and message for the same bad path, so each row runs
// twice.
TEST_F(SettingsFile, WriteFailuresAreReported)
{
    struct Row {
        std::string path;
        IoError::Kind kind;
        const char* message;
    };
    const Row rows[] = {
        {dir.path().string(), IoError::Kind::AccessDenied, "File access denied"},
        {dir.file("nofolder/nivordo.ini"), IoError::Kind::InvalidFilename, "Invalid filename"},
        {"", IoError::Kind::FileNotFound, "File not found"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.path);
        for (const bool both : {true, false}) {
            const auto error = ioErrorOf([&] {
                if (both)
                    writeSettings(row.path, {"/a.txt", "german"}, platform::SaveCalls::real());
                else
                    writeSettingsFirstLine(row.path, "/a.txt", platform::SaveCalls::real());
            });
            // Stops here if nothing was thrown, since the next lines dereference the optional.
            ASSERT_TRUE(error.has_value());
            EXPECT_EQ(error->kind(), row.kind);
            EXPECT_STREQ(error->what(), row.message);
        }
    }
    // A failed write must leave nothing behind in the folder, not even a partial file.
    EXPECT_TRUE(dir.names().empty());
}

// A path the file's lines cannot carry is not remembered: the file keeps the list it recorded,
// byte for byte, instead of a piece of that path or nothing.
TEST_F(SettingsFile, PathsTheLinesCannotCarryKeepThePreviousList)
{
    // The first previous path is not valid UTF-8, so it survives only if its bytes are copied
    // untouched; the empty one shows that an empty first line is kept as well.
    for (const std::string& previous : {"/lists/w\xff\xfe.txt"s, ""s}) {
        for (const std::string& dictionary :
             {"/words\n/other.txt"s, "/words\r\n.txt"s, "/words\r.txt"s, "/words\x1a.txt"s}) {
            SCOPED_TRACE(previous + " then " + dictionary);
            writeBytes(path, previous + "\r\nenglish\r\n");
            // Only the path is refused; the language is still saved, so "english" becomes "german"
            // below the old first line.
            writeSettings(path, {dictionary, "german"}, platform::SaveCalls::real());
            EXPECT_EQ(readBytes(path), previous + "\r\ngerman\r\n");
            // With a refused path this call changes nothing, so the "german" line stays, although
            // a path that fits would have left one line.
            writeSettingsFirstLine(path, dictionary, platform::SaveCalls::real());
            EXPECT_EQ(readBytes(path), previous + "\r\ngerman\r\n");
            EXPECT_EQ(readSettings(path, platform::SaveCalls::real()).dictionaryPath, previous);
        }
    }
    // Without a file before, nothing to keep.
    fs::remove(path);
    // The first-line write has nothing else to store and creates no file, while the full write
    // below still records the language under an empty first line.
    writeSettingsFirstLine(path, "/two\nlines.txt", platform::SaveCalls::real());
    EXPECT_FALSE(fs::exists(path));
    writeSettings(path, {"/two\nlines.txt", "german"}, platform::SaveCalls::real());
    EXPECT_EQ(readBytes(path), "\r\ngerman\r\n");
}

// The working folder belongs to the whole process, so it is put back before the checks. The word
// list itself is never created: the path is completed without the file having to exist.
TEST_F(SettingsFile, RelativePathIsMadeAbsoluteAgainstTheWorkingFolder)
{
    const fs::path before = fs::current_path();
    fs::current_path(dir.path());
    writeBytes(path, "lists/words.txt\r\ngerman\r\n");
    const Settings settings = readSettings(path, platform::SaveCalls::real());
    fs::current_path(before);
    EXPECT_EQ(settings.dictionaryPath, dir.file("lists/words.txt"));
    EXPECT_EQ(settings.langName, "german");
}

TEST_F(SettingsFile, FileLargerThanAnyRealOneIsTakenForAMissingOne)
{
    struct Row {
        const char* name;
        size_t lineLength;
        bool read;
    };
    // "/a.txt" and its CR LF take 8 bytes, so a second line of kMaxSettingsBytes - 9 makes a file
    // one byte below the limit, which is read in full. Past the limit both fields come back empty,
    // not just the long one.
    for (const Row& row : {Row{"just below the limit", kMaxSettingsBytes - 9, true},
                           Row{"10 MB second line", 10'000'000, false}}) {
        SCOPED_TRACE(row.name);
        writeBytes(path, "/a.txt\r\n" + std::string(row.lineLength, 'g'));
        const Settings settings = readSettings(path, platform::SaveCalls::real());
        EXPECT_EQ(settings.dictionaryPath, row.read ? "/a.txt" : "");
        EXPECT_EQ(settings.langName.size(), row.read ? row.lineLength : 0u);
    }
}

} // namespace
} // namespace nivordo
