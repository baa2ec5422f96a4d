// SPDX-FileCopyrightText: The Nivordo developers
// SPDX-License-Identifier: MIT

// Updates in place: killed at every call and finished by the next start, what that start does
// with a file changed since, a full disk, and a file bind-mounted over another.
#include "platform/runtime/file_save.h"
#include "platform/runtime/io_error.h"
#include "tests/support/child_process.h"
#include "tests/support/fault_injection.h"
#include "tests/support/io_error_of.h"
#include "tests/support/named_rows.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <functional>
#include <iostream>
#include <optional>
#include <stdexcept>
#include <string>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace nivordo {
namespace {

using namespace test;
using test::PrintTo;
using Outcome = platform::InterruptedSave::Outcome;
namespace fs = std::filesystem;

// Lines numbered from `first`, `count` of them, so that two contents differ almost everywhere.
std::string lines(int first, int count, const std::string& stem)
{
    std::string bytes = ";\r\n";
    for (int i = first; i < first + count; ++i)
        bytes += stem + "-" + std::to_string(i) + ";" + std::to_string(i * 7) + "\r\n";
    return bytes;
}

// A file with a second hard link, so that every save updates it in place, and a pending folder
// of its own.
struct LinkedFile {
    TempDir dir;
    TempDir state;
    std::string path = dir.file("words.txt");
    std::string pending = state.file("nivordo");

    explicit LinkedFile(const std::string& bytes)
    {
        writeBytes(path, bytes);
        fs::create_hard_link(path, dir.file("second-name.txt"));
    }

    PlannedCalls calls() const
    {
        PlannedCalls calls;
        calls.pending = pending;
        calls.maxWrite = 4096; // several writes to the file and to its pending copy
        return calls;
    }
};

// Forks a child that saves `bytes` to `path` with `calls`, which may kill or stop it.
pid_t startSave(const std::string& path, const std::string& bytes, const PlannedCalls& calls)
{
    return startChild(
        [&] { return !ioErrorOf([&] { platform::replaceFile(path, bytes, calls); }); });
}

bool killed(int status)
{
    return WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL;
}

// ---------------------------------------------------------------------------------------------
// A kill before any call of the save: the next start finds the old file, or finishes the update.

struct KillRow {
    const char* name;
    bool unnamedFiles;
    bool reserveSupported;
    std::string oldBytes;
    std::string newBytes;
};

const KillRow kKillRows[] = {
    {"growing", true, true, lines(0, 400, "old"), lines(1000, 700, "new")},
    {"shrinking", true, true, lines(0, 700, "old"), lines(1000, 400, "new")},
    {"growing_without_unnamed_files_or_fallocate", false, false, lines(0, 400, "old"),
     lines(1000, 700, "new")},
    {"shrinking_without_unnamed_files_or_fallocate", false, false, lines(0, 700, "old"),
     lines(1000, 400, "new")},
};

class KilledInPlaceSave : public ::testing::TestWithParam<KillRow> {};

TEST_P(KilledInPlaceSave, AtEveryCallTheNextStartFindsTheOldFileOrFinishesTheUpdate)
{
    const KillRow& row = GetParam();
    const LinkedFile file(row.oldBytes);
    PlannedCalls learn = file.calls();
    learn.unnamedFiles = row.unnamedFiles;
    learn.reserveSupported = row.reserveSupported;
    platform::replaceFile(file.path, row.newBytes, learn);
    ASSERT_EQ(readBytes(file.path), row.newBytes);
    const std::vector<Call> calls = learn.calls;

    int leftOld = 0, leftNew = 0, torn = 0, finished = 0;
    for (size_t at = 0; at < calls.size(); ++at) {
        SCOPED_TRACE("killed before call " + std::to_string(at) + " (" + nameOf(calls[at]) + ")");
        writeBytes(file.path, row.oldBytes);
        PlannedCalls killing = learn;
        killing.calls.clear();
        killing.signalBefore = at;
        ASSERT_TRUE(killed(waitFor(startSave(file.path, row.newBytes, killing))));
        const std::string killedAt = readBytes(file.path);
        torn += killedAt != row.oldBytes && killedAt != row.newBytes;

        const auto interrupted = platform::finishInterruptedSaves(file.calls());

        const std::string after = readBytes(file.path);
        if (after == killedAt) {
            // Killed before its copy was whole, or after the file was.
            EXPECT_TRUE(interrupted.empty());
            ASSERT_TRUE(after == row.oldBytes || after == row.newBytes)
                << "a torn file of " << after.size() << " bytes left as it was";
            ++(after == row.oldBytes ? leftOld : leftNew);
        } else {
            ASSERT_EQ(after, row.newBytes) << "a torn file after the next start";
            ASSERT_EQ(interrupted.size(), 1u);
            EXPECT_EQ(interrupted[0].path, file.path);
            EXPECT_EQ(interrupted[0].outcome, Outcome::Finished);
            ++finished;
        }
        EXPECT_FALSE(fs::exists(file.pending)) << "a pending copy is left";
        EXPECT_EQ(file.dir.names(), (std::vector<std::string>{"second-name.txt", "words.txt"}));
    }
    // Kills while the file is written leave it torn; the next start finishes every one of them.
    EXPECT_GT(torn, 0);
    EXPECT_GT(leftOld, 0);
    std::cout << "[ figures  ] " << calls.size() << " kills: " << leftOld << " left the old file, "
              << leftNew << " the new one, " << torn << " a torn one; " << finished
              << " finished by the next start\n";
}

INSTANTIATE_TEST_SUITE_P(Table, KilledInPlaceSave, ::testing::ValuesIn(kKillRows), test::rowName);

// ---------------------------------------------------------------------------------------------
// What the next start does with an update cut short in the middle of writing the file.

const std::string kOld = lines(0, 400, "old");
const std::string kNew = lines(1000, 500, "new");

struct ChangeRow {
    const char* name;
    // What another program does to the torn file before the next start.
    std::function<void(const LinkedFile&)> change;
    std::optional<std::string> bytesAfter; // nothing: the file is gone
};

const ChangeRow kChangeRows[] = {
    {"replaced_by_rename",
     [](const LinkedFile& f) {
         writeBytes(f.dir.file("editor.tmp"), "edited\r\n");
         fs::rename(f.dir.file("editor.tmp"), f.path);
     },
     "edited\r\n"},
    {"rewritten_in_place", [](const LinkedFile& f) { writeBytes(f.path, "edited\r\n"); },
     "edited\r\n"},
    {"one_byte_changed_in_place",
     [](const LinkedFile& f) {
         std::string bytes = readBytes(f.path);
         bytes[bytes.size() / 2] = '#';
         writeBytes(f.path, bytes);
     },
     std::nullopt},
    {"removed",
     [](const LinkedFile& f) {
         fs::remove(f.path);
         fs::remove(f.dir.file("second-name.txt"));
     },
     std::nullopt},
};

class ChangedSinceInterrupted : public ::testing::TestWithParam<ChangeRow> {};

TEST_P(ChangedSinceInterrupted, IsLeftAsItIsAndSaidSo)
{
    const LinkedFile file(kOld);
    leaveTornUpdate(file.path, kOld, kNew, file.pending);
    GetParam().change(file);
    const bool exists = fs::exists(file.path);
    const std::string before = exists ? readBytes(file.path) : "";

    const auto interrupted = platform::finishInterruptedSaves(file.calls());

    ASSERT_EQ(interrupted.size(), 1u);
    EXPECT_EQ(interrupted[0].path, file.path);
    EXPECT_EQ(interrupted[0].outcome, Outcome::Changed);
    EXPECT_EQ(fs::exists(file.path), exists);
    if (exists) {
        EXPECT_EQ(readBytes(file.path), before);
        if (GetParam().bytesAfter) {
            EXPECT_EQ(readBytes(file.path), *GetParam().bytesAfter);
        }
    }
    EXPECT_FALSE(fs::exists(file.pending));
    EXPECT_TRUE(platform::finishInterruptedSaves(file.calls()).empty());
}

INSTANTIATE_TEST_SUITE_P(Table, ChangedSinceInterrupted, ::testing::ValuesIn(kChangeRows),
                         test::rowName);

TEST(InterruptedSave, FinishingThatFailsPutsTheOldContentBackAndTriesAgainNextTime)
{
    const LinkedFile file(kOld);
    leaveTornUpdate(file.path, kOld, kNew, file.pending);
    PlannedCalls failing = file.calls();
    failing.failure = PlannedCalls::Failure{Call::Write, 1, EIO};

    const auto first = platform::finishInterruptedSaves(failing);

    ASSERT_EQ(first.size(), 1u);
    EXPECT_EQ(first[0].outcome, Outcome::Failed);
    EXPECT_EQ(first[0].error, "I/O error 5");
    EXPECT_EQ(readBytes(file.path), kOld);
    EXPECT_TRUE(fs::exists(file.pending));

    const auto second = platform::finishInterruptedSaves(file.calls());

    ASSERT_EQ(second.size(), 1u);
    EXPECT_EQ(second[0].outcome, Outcome::Finished);
    EXPECT_EQ(readBytes(file.path), kNew);
    EXPECT_FALSE(fs::exists(file.pending));
}

TEST(InterruptedSave, SaveStillRunningInAnotherProcessIsLeftAlone)
{
    const LinkedFile file(kOld);
    const std::vector<Call> calls = [&] {
        PlannedCalls learn = file.calls();
        platform::replaceFile(file.path, kNew, learn);
        writeBytes(file.path, kOld);
        return learn.calls;
    }();
    PlannedCalls stopping = file.calls();
    stopping.signalBefore = calls.size() - 3;
    stopping.signal = SIGSTOP;
    const pid_t child = startSave(file.path, kNew, stopping);
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, WUNTRACED), child);
    ASSERT_TRUE(WIFSTOPPED(status));
    const std::string torn = readBytes(file.path);
    ASSERT_NE(torn, kOld);

    EXPECT_TRUE(platform::finishInterruptedSaves(file.calls()).empty());
    EXPECT_EQ(readBytes(file.path), torn);
    EXPECT_TRUE(fs::exists(file.pending));

    ::kill(child, SIGKILL);
    ASSERT_TRUE(killed(waitFor(child)));
    const auto interrupted = platform::finishInterruptedSaves(file.calls());
    ASSERT_EQ(interrupted.size(), 1u);
    EXPECT_EQ(interrupted[0].outcome, Outcome::Finished);
    EXPECT_EQ(readBytes(file.path), kNew);
}

TEST(InterruptedSave, NothingPendingCostsOneCall)
{
    TempDir state;
    PlannedCalls calls;
    calls.pending = state.file("nivordo");
    EXPECT_TRUE(platform::finishInterruptedSaves(calls).empty());
    EXPECT_TRUE(calls.calls.empty());
    EXPECT_TRUE(state.names().empty()) << "the start made a folder";
}

// ---------------------------------------------------------------------------------------------
// A full disk: a small tmpfs in a mount namespace of the test's own.

struct DiskRow {
    const char* name;
    bool hardLinked;
    bool reserveSupported;
    size_t newSize;
    const char* outcome; // what the save reports
    const char* content; // what the file holds afterwards: "old" or "new"
    const char* calls;   // the calls from the reservation on
};

const DiskRow kDiskRows[] = {
    {"in_place_growing", true, true, 150000, "28 I/O error 28", "old", " reserve"},
    // The pending copy is made, then the growth written first: it fails, and the file is cut
    // back to its old length.
    {"in_place_growing_without_fallocate", true, false, 150000, "28 I/O error 28", "old",
     " reserve open unnamed write fsync link sync folder write truncate fsync"},
    {"in_place_shrinking", true, true, 50000, "ok", "new", ""},
    {"copy", false, true, 150000, "28 I/O error 28", "old", ""},
};

class FullDisk : public ::testing::TestWithParam<DiskRow> {};

TEST_P(FullDisk, LeavesTheOldFileByteForByte)
{
    const DiskRow& row = GetParam();
    TempDir dir;
    TempDir state;
    const std::string disk = dir.file("disk");
    fs::create_directory(disk);
    const std::string path = disk + "/words.txt";
    const std::string oldBytes(100000, 'o');
    const std::string newBytes(row.newSize, 'n');
    PlannedCalls calls;
    calls.pending = state.file("nivordo"); // on another file system, which has room
    calls.reserveSupported = row.reserveSupported;

    const auto report = reportWithPrivateMounts(
        [&] { return ::mount("tmpfs", disk.c_str(), "tmpfs", 0, "size=256k") == 0; },
        [&] {
            writeBytes(path, oldBytes);
            if (row.hardLinked)
                fs::create_hard_link(path, disk + "/second-name.txt");
            // Fills the disk to its last byte.
            const int filler = ::open((disk + "/filler").c_str(), O_WRONLY | O_CREAT, 0600);
            const std::string block(4096, 'f');
            while (::write(filler, block.data(), block.size()) > 0) {
            }
            while (::write(filler, block.data(), 1) > 0) {
            }
            ::close(filler);
            const auto error = ioErrorOf([&] { platform::replaceFile(path, newBytes, calls); });
            const std::string after = readBytes(path);
            // From the reservation on, a run of writes counted once: where fallocate works, a
            // full disk stops the save there.
            std::string calledSinceReserving;
            const auto reserving = std::find(calls.calls.begin(), calls.calls.end(), Call::Reserve);
            for (auto call = reserving; call != calls.calls.end(); ++call)
                if (call == reserving || *call != Call::Write || call[-1] != Call::Write)
                    calledSinceReserving += std::string(" ") + nameOf(*call);
            std::string names;
            for (const std::string& name : namesIn(disk))
                names += " " + name;
            return describe(error) + "\n" +
                   (after == oldBytes   ? "old"
                    : after == newBytes ? "new"
                                        : "torn, " + std::to_string(after.size()) + " bytes") +
                   "\n" + names + "\n" + calledSinceReserving;
        });
    if (!report)
        GTEST_SKIP() << "no right to mount here (needs root with CAP_SYS_ADMIN)";

    const std::string names =
        row.hardLinked ? " filler second-name.txt words.txt" : " filler words.txt";
    EXPECT_EQ(*report,
              std::string(row.outcome) + "\n" + row.content + "\n" + names + "\n" + row.calls);
    EXPECT_FALSE(fs::exists(calls.pending)) << "a pending copy is left";
}

INSTANTIATE_TEST_SUITE_P(Table, FullDisk, ::testing::ValuesIn(kDiskRows), test::rowName);

// ---------------------------------------------------------------------------------------------
// A single file bind-mounted over another (a container's volume) cannot be renamed over.

TEST(BindMountedFile, IsSavedInPlace)
{
    TempDir dir;
    TempDir state;
    const std::string source = dir.write("volume.txt", kOld);
    const std::string path = dir.write("words.txt", "placeholder\r\n");
    PlannedCalls calls;
    calls.pending = state.file("nivordo");

    const auto report = reportWithPrivateMounts(
        [&] { return ::mount(source.c_str(), path.c_str(), nullptr, MS_BIND, nullptr) == 0; },
        [&] {
            const auto error = ioErrorOf([&] { platform::replaceFile(path, kNew, calls); });
            std::string names;
            for (const std::string& name : dir.names())
                names += " " + name;
            return describe(error) + "\n" + (readBytes(path) == kNew ? "new" : "not new") + "\n" +
                   names;
        });
    if (!report)
        GTEST_SKIP() << "no right to mount here (needs root with CAP_SYS_ADMIN)";

    EXPECT_EQ(*report, "ok\nnew\n volume.txt words.txt");
    EXPECT_EQ(readBytes(source), kNew) << "the mounted file is the one written";
    EXPECT_EQ(readBytes(path), "placeholder\r\n") << "the file under the mount is untouched";
    EXPECT_FALSE(fs::exists(calls.pending));
}

} // namespace
} // namespace nivordo
