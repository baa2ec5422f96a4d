// SPDX-FileCopyrightText: The Nivordo developers
// SPDX-License-Identifier: MIT
#include "app/settings_file.h"
#include "platform/io_error.h"
#include "platform/text_file.h"
#include "tests/test_support.h"
#include "words/dictionary.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <ostream>
#include <sys/stat.h>
#include <unistd.h>

namespace nivordo {
namespace {

using tests::ioErrorOf;
using tests::readBytes;
using tests::TempDir;
using tests::writeBytes;

/// Puts the real system calls back however the test ends.
class SaveCallsGuard {
public:
    SaveCallsGuard() : saved_(platform::saveCalls()) {}
    ~SaveCallsGuard() { platform::saveCalls() = saved_; }
    SaveCallsGuard(const SaveCallsGuard&) = delete;
    SaveCallsGuard& operator=(const SaveCallsGuard&) = delete;

private:
    platform::SaveCalls saved_;
};

class UmaskGuard {
public:
    explicit UmaskGuard(mode_t mask) : saved_(::umask(mask)) {}
    ~UmaskGuard() { ::umask(saved_); }
    UmaskGuard(const UmaskGuard&) = delete;
    UmaskGuard& operator=(const UmaskGuard&) = delete;

private:
    mode_t saved_;
};

int writeCalls = 0;

ssize_t writeNothing(int, const void*, size_t)
{
    errno = ENOSPC;
    return -1;
}

// Gets a few bytes out, then the disk is full.
ssize_t writeThenFail(int fd, const void* buf, size_t count)
{
    if (++writeCalls > 1) {
        errno = ENOSPC;
        return -1;
    }
    return ::write(fd, buf, std::min<size_t>(count, 4));
}

int fsyncFails(int)
{
    errno = EIO;
    return -1;
}

int closeFails(int fd)
{
    ::close(fd);
    errno = EIO;
    return -1;
}

int renameFails(const char*, const char*)
{
    errno = EACCES;
    return -1;
}

struct FailureCase {
    const char* name;
    void (*install)(platform::SaveCalls&);
    int code;
    const char* message;
};

void PrintTo(const FailureCase& c, std::ostream* os)
{
    *os << c.name;
}

const FailureCase kFailures[] = {
    {"write", [](platform::SaveCalls& c) { c.write = writeNothing; }, ENOSPC, "I/O error 28"},
    {"write_part_way", [](platform::SaveCalls& c) { c.write = writeThenFail; }, ENOSPC,
     "I/O error 28"},
    {"fsync", [](platform::SaveCalls& c) { c.fsync = fsyncFails; }, EIO, "I/O error 5"},
    {"close", [](platform::SaveCalls& c) { c.close = closeFails; }, EIO, "I/O error 5"},
    {"rename", [](platform::SaveCalls& c) { c.rename = renameFails; }, 5, "File access denied"},
};

class FailedSave : public ::testing::TestWithParam<FailureCase> {
protected:
    TempDir dir;
};

TEST_P(FailedSave, DictionaryKeepsOldFileAndLeavesNoTemporary)
{
    const std::string path = dir.file("words.txt");
    const std::string old = ";\r\nold;alt\r\n";
    writeBytes(path, old);
    WordStore store;
    store.Separator = ';';
    store.Words[0] = WordPair{"neu", "new"};
    store.WordCount = 1;

    std::optional<IoError> error;
    {
        SaveCallsGuard guard;
        writeCalls = 0;
        GetParam().install(platform::saveCalls());
        error = ioErrorOf([&] { store.writeDictionary(path); });
    }

    ASSERT_TRUE(error.has_value());
    EXPECT_EQ(error->code(), GetParam().code);
    EXPECT_STREQ(error->what(), GetParam().message);
    EXPECT_EQ(readBytes(path), old);
    EXPECT_EQ(dir.names(), std::vector<std::string>{"words.txt"});

    // The real calls are back: the same write now goes through.
    store.writeDictionary(path);
    EXPECT_EQ(readBytes(path), ";\r\nnew;neu\r\n");
}

TEST_P(FailedSave, SettingsKeepOldFile)
{
    const std::string path = dir.file("nivordo.ini");
    const std::string old = "/home/me/words.txt\r\ngerman\r\n";
    writeBytes(path, old);

    std::optional<IoError> error;
    {
        SaveCallsGuard guard;
        writeCalls = 0;
        GetParam().install(platform::saveCalls());
        error = ioErrorOf([&] { writeSettings(path, {"/elsewhere.txt", "french"}); });
    }

    ASSERT_TRUE(error.has_value());
    EXPECT_EQ(error->code(), GetParam().code);
    EXPECT_EQ(readBytes(path), old);
    EXPECT_EQ(dir.names(), std::vector<std::string>{"nivordo.ini"});
}

INSTANTIATE_TEST_SUITE_P(EachCall, FailedSave, ::testing::ValuesIn(kFailures),
                         [](const auto& info) { return std::string(info.param.name); });

int interrupts = 0;

// Interrupted every other call, and never more than three bytes at a time.
ssize_t slowWrite(int fd, const void* buf, size_t count)
{
    if (++interrupts % 2 == 1) {
        errno = EINTR;
        return -1;
    }
    return ::write(fd, buf, std::min<size_t>(count, 3));
}

class Save : public tests::TempDirTest {};

TEST_F(Save, ShortAndInterruptedWritesStillWriteEverything)
{
    const std::string path = dir.file("words.txt");
    std::string expected = ";\r\n";
    WordStore store;
    store.Separator = ';';
    for (int i = 0; i < 50; ++i) {
        store.Words[i] = WordPair{"right" + std::to_string(i), "left" + std::to_string(i)};
        expected += "left" + std::to_string(i) + ";right" + std::to_string(i) + "\r\n";
    }
    store.WordCount = 50;
    {
        SaveCallsGuard guard;
        interrupts = 0;
        platform::saveCalls().write = slowWrite;
        store.writeDictionary(path);
    }
    EXPECT_EQ(readBytes(path), expected);
    EXPECT_GE(interrupts, 2 * static_cast<int>(expected.size() / 3));
}

TEST_F(Save, NewFileAndReplacementLeaveOnlyTheTarget)
{
    const std::string path = dir.file("words.txt");
    WordStore store;
    store.Separator = ';';
    store.writeDictionary(path); // creates
    EXPECT_EQ(dir.names(), std::vector<std::string>{"words.txt"});
    store.writeDictionary(path); // replaces
    EXPECT_EQ(dir.names(), std::vector<std::string>{"words.txt"});
    EXPECT_EQ(readBytes(path), ";\r\n");
}

TEST_F(Save, SymbolicLinksAreWrittenThrough)
{
    std::filesystem::create_directory(dir.path() / "real");
    const std::string target = dir.file("real/words.txt");
    writeBytes(target, ";\r\nold;alt\r\n");
    struct Row {
        const char* name;
        std::string link;
        std::string pointsTo;
    };
    const Row rows[] = {
        {"relative", dir.file("relative.txt"), "real/words.txt"},
        {"absolute", dir.file("absolute.txt"), target},
        {"chain", dir.file("chain.txt"), "relative.txt"},
    };
    for (const Row& row : rows)
        std::filesystem::create_symlink(row.pointsTo, row.link);

    int n = 0;
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        WordStore store;
        store.Separator = ';';
        store.Words[0] = WordPair{std::to_string(++n), "new"};
        store.WordCount = 1;

        store.writeDictionary(row.link);

        EXPECT_TRUE(std::filesystem::is_symlink(row.link));
        EXPECT_EQ(std::filesystem::read_symlink(row.link).string(), row.pointsTo);
        EXPECT_EQ(readBytes(target), ";\r\nnew;" + std::to_string(n) + "\r\n");
    }
    EXPECT_EQ(dir.names(),
              (std::vector<std::string>{"absolute.txt", "chain.txt", "real", "relative.txt"}));
    EXPECT_EQ(tests::TempDir::namesIn(dir.path() / "real"), std::vector<std::string>{"words.txt"});
}

TEST_F(Save, DanglingLinkCreatesTheFileItNames)
{
    std::filesystem::create_directory(dir.path() / "real");
    const std::string link = dir.file("link.txt");
    std::filesystem::create_symlink("real/new.txt", link);

    writeSettings(link, {"/words.txt", "german"});

    EXPECT_TRUE(std::filesystem::is_symlink(link));
    EXPECT_EQ(readBytes(dir.file("real/new.txt")), "/words.txt\r\ngerman\r\n");
}

TEST_F(Save, PermissionBitsOfTheTargetAreKept)
{
    const std::string path = dir.file("words.txt");
    for (const mode_t mode : {mode_t(0640), mode_t(0600), mode_t(0604), mode_t(0755)}) {
        SCOPED_TRACE(mode);
        writeBytes(path, ";\r\n");
        ASSERT_EQ(::chmod(path.c_str(), mode), 0);
        WordStore store;
        store.Separator = '=';
        store.writeDictionary(path);
        struct stat st {};
        ASSERT_EQ(::stat(path.c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & 07777, mode);
        EXPECT_EQ(readBytes(path), "=\r\n");
    }
}

TEST_F(Save, NewFileGetsTheUsualMode)
{
    for (const mode_t mask : {mode_t(022), mode_t(027), mode_t(077)}) {
        SCOPED_TRACE(mask);
        const std::string path = dir.file("new" + std::to_string(mask) + ".txt");
        {
            UmaskGuard guard(mask);
            writeSettingsFirstLine(path, "/words.txt");
        }
        struct stat st {};
        ASSERT_EQ(::stat(path.c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & 07777, 0666 & ~mask);
    }
}

} // namespace
} // namespace nivordo
