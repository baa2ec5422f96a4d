// SPDX-FileCopyrightText: The Nivordo developers
// SPDX-License-Identifier: MIT
#include "platform/runtime/io_error.h"
#include "tests/support/temp_dir_test.h"

#include <gtest/gtest.h>

#include <cerrno>

namespace nivordo {
namespace {

using Kind = IoError::Kind;

// A real temporary folder stands behind these tests, since the kind given for ENOENT depends on
// whether the path's folder exists.
class IoErrorFromErrno : public test::TempDirTest {};

TEST_F(IoErrorFromErrno, MapsByMeaning)
{
    const std::string inDir = dir.file("missing.txt");
    // No step creates nofolder, so here the folder is missing as well as the file. ENOENT is the
    // same number in both cases, and only the path tells them apart.
    const std::string inMissingDir = dir.file("nofolder/missing.txt");
    struct Row {
        int err;
        std::string path;
        Kind kind;
        const char* message;
    };
    // An empty path and a bare name have no folder part that could be missing, so ENOENT stays a
    // missing file for them. ENOTDIR and ENAMETOOLONG give an invalid name even though the folder
    // exists.
    const Row rows[] = {
        {ENOENT, inDir, Kind::FileNotFound, "File not found"},
        {ENOENT, "", Kind::FileNotFound, "File not found"},
        {ENOENT, "relative-name.txt", Kind::FileNotFound, "File not found"},
        {ENOENT, inMissingDir, Kind::InvalidFilename, "Invalid filename"},
        {ENOTDIR, inDir, Kind::InvalidFilename, "Invalid filename"},
        {ENAMETOOLONG, inDir, Kind::InvalidFilename, "Invalid filename"},
        {EMFILE, inDir, Kind::TooManyOpenFiles, "Too many open files"},
        {ENFILE, inDir, Kind::TooManyOpenFiles, "Too many open files"},
        {EACCES, inDir, Kind::AccessDenied, "File access denied"},
        {EPERM, inDir, Kind::AccessDenied, "File access denied"},
        {EISDIR, inDir, Kind::AccessDenied, "File access denied"},
        {EROFS, inDir, Kind::AccessDenied, "File access denied"},
        // errno values that equal the numbers of the message table keep the generic message.
        {EIO, inDir, Kind::Other, "I/O error 5"},
        {EINTR, inDir, Kind::Other, "I/O error 4"},
        {ESRCH, inDir, Kind::Other, "I/O error 3"},
        {ENOSPC, inDir, Kind::Other, "I/O error 28"},
        {ELOOP, inDir, Kind::Other, "I/O error 40"},
        {EBUSY, inDir, Kind::Other, "I/O error 16"},
    };
    // The number and the path must come back unchanged for each row, including those of kind
    // Other, whose message shows only the number.
    for (const Row& row : rows) {
        SCOPED_TRACE("errno " + std::to_string(row.err) + " path '" + row.path + "'");
        const IoError error = IoError::fromErrno(row.err, row.path);
        EXPECT_EQ(error.kind(), row.kind);
        EXPECT_EQ(error.systemError(), row.err);
        EXPECT_STREQ(error.what(), row.message);
        EXPECT_EQ(error.path(), row.path);
        EXPECT_FALSE(error.isOwnLimit());
    }
}

TEST_F(IoErrorFromErrno, NamesTheSystemsExplanation)
{
    // A full disk has no kind of its own here: what() keeps the generic text with the number 28,
    // and explanation() carries the system's words for it.
    const IoError full = IoError::fromErrno(ENOSPC, dir.file("words.txt"));
    EXPECT_STREQ(full.what(), "I/O error 28");
    EXPECT_EQ(full.explanation(), "No space left on device");
    EXPECT_EQ(IoError::fromErrno(EACCES, "").explanation(), "Permission denied");
}

// The program's own errors carry no number of the system, no file and no explanation.
TEST(IoErrorOwn, NoSystemErrorNoFile)
{
    struct Row {
        IoError error;
        const char* message;
        bool ownLimit;
    };
    // With a kind alone the message belongs to that kind; with a text given, the text itself
    // becomes what(). Of the three, only TooLarge counts as the program's own limit.
    const Row rows[] = {
        {IoError(Kind::SaveLocked), "Another save holds this list: nothing was written", false},
        {IoError(Kind::KeptChanging), "The list kept changing during the save: try again", false},
        {IoError(Kind::TooLarge, "Language file too large"), "Language file too large", true},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.message);
        EXPECT_STREQ(row.error.what(), row.message);
        EXPECT_EQ(row.error.systemError(), 0);
        EXPECT_TRUE(row.error.path().empty());
        EXPECT_TRUE(row.error.explanation().empty());
        EXPECT_EQ(row.error.isOwnLimit(), row.ownLimit);
    }
}

} // namespace
} // namespace nivordo
