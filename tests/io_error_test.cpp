// SPDX-FileCopyrightText: The Nivordo developers
// SPDX-License-Identifier: MIT
#include "platform/runtime/io_error.h"
#include "tests/support/temp_dir_test.h"

#include <gtest/gtest.h>

#include <cerrno>

namespace nivordo {
namespace {

// Checks how an IoError gets its code and message, from a table code with fromCode() or from errno
// and a path with fromErrno(). Numbers without a text of their own, 0 included, read "I/O error
// N".
TEST(IoErrorFromCode, MessagesOfTheTable)
{
    struct Row {
        int code;
        const char* message;
    };
    for (const Row& row :
         {Row{2, "File not found"}, Row{3, "Invalid filename"}, Row{4, "Too many open files"},
          Row{5, "File access denied"}, Row{32, "I/O error 32"}, Row{1, "I/O error 1"},
          Row{0, "I/O error 0"}, Row{103, "I/O error 103"}}) {
        const IoError error = IoError::fromCode(row.code);
        EXPECT_EQ(error.code(), row.code);
        EXPECT_STREQ(error.what(), row.message);
    }
}

class IoErrorFromErrno : public test::TempDirTest {};

TEST_F(IoErrorFromErrno, MapsByMeaning)
{
    // Neither file exists, but this one's folder does. That alone separates code 2 from code 3 for
    // ENOENT, so the path has to be looked at and not just errno.
    const std::string inDir = dir.file("missing.txt");
    const std::string inMissingDir = dir.file("nofolder/missing.txt");
    struct Row {
        int err;
        std::string path;
        int code;
        const char* message;
    };
    // A path without a folder part, or an empty one, counts as a missing file, not a missing
    // folder. In the last rows errno itself becomes the code, so code 5 can come from EACCES or
    // from EIO and only the message tells them apart.
    const Row rows[] = {
        {ENOENT, inDir, 2, "File not found"},
        {ENOENT, "", 2, "File not found"},
        {ENOENT, "relative-name.txt", 2, "File not found"},
        {ENOENT, inMissingDir, 3, "Invalid filename"},
        {ENOTDIR, inDir, 3, "Invalid filename"},
        {ENAMETOOLONG, inDir, 3, "Invalid filename"},
        {EMFILE, inDir, 4, "Too many open files"},
        {ENFILE, inDir, 4, "Too many open files"},
        {EACCES, inDir, 5, "File access denied"},
        {EPERM, inDir, 5, "File access denied"},
        {EISDIR, inDir, 5, "File access denied"},
        {EROFS, inDir, 5, "File access denied"},
        // errno values that happen to equal table codes keep the generic message.
        {EIO, inDir, EIO, "I/O error 5"},
        {EINTR, inDir, EINTR, "I/O error 4"},
        {ESRCH, inDir, ESRCH, "I/O error 3"},
        {ENOSPC, inDir, ENOSPC, "I/O error 28"},
        {ELOOP, inDir, ELOOP, "I/O error 40"},
    };
    for (const Row& row : rows) {
        // Several rows share an errno or a message; the trace names the row that failed.
        SCOPED_TRACE("errno " + std::to_string(row.err) + " path '" + row.path + "'");
        const IoError error = IoError::fromErrno(row.err, row.path);
        EXPECT_EQ(error.code(), row.code);
        EXPECT_STREQ(error.what(), row.message);
        EXPECT_EQ(error.path(), row.path);
    }
}

TEST_F(IoErrorFromErrno, NamesTheSystemsExplanation)
{
    // what() keeps the generic number while explanation() carries the system's words for the same
    // errno.
    const IoError full = IoError::fromErrno(ENOSPC, dir.file("words.txt"));
    EXPECT_STREQ(full.what(), "I/O error 28");
    EXPECT_EQ(full.explanation(), "No space left on device");
    EXPECT_EQ(IoError::fromErrno(EACCES, "").explanation(), "Permission denied");
    // An error made from a table code has no errno behind it, so there is nothing to explain and
    // the text stays empty.
    EXPECT_TRUE(IoError::fromCode(IoError::SaveLocked).explanation().empty());
}

} // namespace
} // namespace nivordo
