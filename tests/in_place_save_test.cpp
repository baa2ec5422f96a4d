// SPDX-FileCopyrightText: The Nivordo developers
// SPDX-License-Identifier: MIT

// Updates in place: killed at every call and finished by the next start, what that start does
// with a file changed since, a full disk, and a file bind-mounted over another.
#include "platform/runtime/file_save.h"
#include "platform/runtime/io_error.h"
#include "tests/support/as_nobody.h"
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
#include <set>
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

std::string withoutLine(std::string bytes, const std::string& line)
{
    return bytes.erase(bytes.find(line), line.size());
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
        EXPECT_FALSE(hasPendingCopy(file.pending)) << "a pending copy is left";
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

// Every state that an update in place passes through, as a kill could leave it: the save runs
// with writes of one byte, and before each call the list is looked at. Each state with the
// pending copy on disk is then given to the next start, which must finish the update.
struct StatesRow {
    const char* name;
    bool reserveSupported;
    std::string oldBytes;
    std::string newBytes;
};

const StatesRow kStatesRows[] = {
    {"growing", true, lines(0, 4, "old"), lines(10, 6, "new")},
    {"shrinking", true, lines(0, 6, "old"), lines(10, 4, "new")},
    {"growing_without_fallocate", false, lines(0, 4, "old"), lines(10, 6, "new")},
    {"deleting_one_entry", true, lines(0, 6, "old"),
     withoutLine(lines(0, 6, "old"), "old-2;14\r\n")},
};

class TornUpdate : public ::testing::TestWithParam<StatesRow> {};

TEST_P(TornUpdate, EveryStateTheWriteLeavesIsFinished)
{
    const StatesRow& row = GetParam();
    const LinkedFile file(row.oldBytes);
    PlannedCalls save = file.calls();
    save.maxWrite = 1;
    save.reserveSupported = row.reserveSupported;
    std::set<std::string> states;
    std::string copy; // the pending copy, whole at the last call
    std::string copyName;
    save.before = [&](size_t, Call) {
        if (!fs::exists(file.pending))
            return;
        for (const std::string& name : namesIn(file.pending)) {
            copyName = name;
            copy = readBytes(file.pending + "/" + name);
            states.insert(readBytes(file.path));
        }
    };
    platform::replaceFile(file.path, row.newBytes, save);
    save.before = nullptr;
    ASSERT_EQ(readBytes(file.path), row.newBytes);
    ASSERT_FALSE(copyName.empty());
    // Each write of a byte that differs from the old one at its place made a state of its own.
    size_t differing =
        row.newBytes.size() > row.oldBytes.size() ? row.newBytes.size() - row.oldBytes.size() : 0;
    for (size_t i = 0; i < std::min(row.oldBytes.size(), row.newBytes.size()); ++i)
        differing += row.oldBytes[i] != row.newBytes[i];
    EXPECT_GE(states.size(), differing);

    for (const std::string& state : states) {
        SCOPED_TRACE("a state of " + std::to_string(state.size()) + " bytes");
        writeBytes(file.path, state);
        ::mkdir(file.pending.c_str(), 0700);
        writeBytes(file.pending + "/" + copyName, copy);

        const auto interrupted = platform::finishInterruptedSaves(file.calls());

        EXPECT_EQ(readBytes(file.path), row.newBytes);
        if (state == row.newBytes) {
            EXPECT_TRUE(interrupted.empty());
        } else {
            ASSERT_EQ(interrupted.size(), 1u);
            EXPECT_EQ(interrupted[0].outcome, Outcome::Finished);
        }
        EXPECT_FALSE(hasPendingCopy(file.pending));
    }
}

INSTANTIATE_TEST_SUITE_P(Table, TornUpdate, ::testing::ValuesIn(kStatesRows), test::rowName);

// Another program's change to a list as a kill left it.
std::function<void(const LinkedFile&)> edited(std::function<std::string(std::string)> edit)
{
    return [edit](const LinkedFile& f) { writeBytes(f.path, edit(readBytes(f.path))); };
}

struct ChangeRow {
    const char* name;
    // What another program does to the file a kill left, before the next start.
    std::function<void(const LinkedFile&)> change;
    std::optional<std::string> bytesAfter; // nothing: the file is gone
    KilledAt killedAt = KilledAt::BeforeLastWrite;
    std::string oldBytes = kOld;
    std::string newBytes = kNew;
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
    {"appended_to_when_torn", edited([](std::string b) { return b + "extra;line\r\n"; }),
     std::nullopt},
    // Killed once the pending copy was on disk, before the list changed; then another program
    // changes the old list in place. A prefix of the old list looks like a torn update to a
    // check of single bytes.
    {"last_entry_removed_in_place",
     edited([](std::string b) { return withoutLine(b, "old-399;2793\r\n"); }),
     withoutLine(kOld, "old-399;2793\r\n"), KilledAt::BeforeFirstWrite},
    {"line_appended", edited([](std::string b) { return b + "extra;line\r\n"; }),
     kOld + "extra;line\r\n", KilledAt::BeforeFirstWrite},
    {"rewritten_to_the_same_length",
     edited([](std::string b) { return b.replace(b.find("old-7;"), 6, "OLD-7;"); }), std::nullopt,
     KilledAt::BeforeFirstWrite},
    // The update deletes one entry; another program deletes another of the same length.
    {"another_entry_of_the_same_length_deleted",
     edited([](std::string b) { return withoutLine(b, "old-6;42\r\n"); }),
     withoutLine(kOld, "old-6;42\r\n"), KilledAt::BeforeFirstWrite, kOld,
     withoutLine(kOld, "old-5;35\r\n")},
};

class ChangedSinceInterrupted : public ::testing::TestWithParam<ChangeRow> {};

TEST_P(ChangedSinceInterrupted, IsLeftAsItIsAndSaidSo)
{
    const ChangeRow& row = GetParam();
    const LinkedFile file(row.oldBytes);
    leaveKilledUpdate(file.path, row.oldBytes, row.newBytes, file.pending, row.killedAt);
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
    EXPECT_FALSE(hasPendingCopy(file.pending));
    EXPECT_TRUE(platform::finishInterruptedSaves(file.calls()).empty());
}

INSTANTIATE_TEST_SUITE_P(Table, ChangedSinceInterrupted, ::testing::ValuesIn(kChangeRows),
                         test::rowName);

// ---------------------------------------------------------------------------------------------
// A pending copy is acted on only when it is the user's own: a copy planted by another user
// could aim bytes of its choosing at any file the user may write.

using Distrust = platform::InterruptedSave::Distrust;

// The one pending copy in `folder`.
std::string copyIn(const std::string& folder)
{
    const std::vector<std::string> names = namesIn(folder);
    if (names.size() != 1)
        throw std::runtime_error("not one pending copy");
    return folder + "/" + names[0];
}

void chownToNobody(const std::string& path)
{
    if (::lchown(path.c_str(), kNobodyId, kNobodyId) != 0)
        throw std::runtime_error("cannot give " + path + " to nobody");
}

struct PlantRow {
    const char* name;
    bool needsRoot; // giving a file to another user
    std::function<void(const LinkedFile&)> plant;
    Outcome outcome;
    Distrust distrust;
};

const PlantRow kPlantRows[] = {
    {"own_copy", false, [](const LinkedFile&) {}, Outcome::Finished, Distrust::None},
    {"folder_of_another_user", true, [](const LinkedFile& f) { chownToNobody(f.pending); },
     Outcome::Ignored, Distrust::FolderNotOwn},
    {"copy_of_another_user", true, [](const LinkedFile& f) { chownToNobody(copyIn(f.pending)); },
     Outcome::Ignored, Distrust::CopyNotOwn},
    {"group_writable_folder", false, [](const LinkedFile& f) { ::chmod(f.pending.c_str(), 0770); },
     Outcome::Ignored, Distrust::FolderShared},
    {"world_writable_sticky_folder", false,
     [](const LinkedFile& f) { ::chmod(f.pending.c_str(), 01777); }, Outcome::Ignored,
     Distrust::FolderShared},
    {"copy_writable_by_others", false,
     [](const LinkedFile& f) { ::chmod(copyIn(f.pending).c_str(), 0666); }, Outcome::Ignored,
     Distrust::CopyShared},
    {"link_as_the_copy", false,
     [](const LinkedFile& f) {
         const std::string copy = copyIn(f.pending);
         fs::rename(copy, f.state.file("elsewhere"));
         fs::create_symlink(f.state.file("elsewhere"), copy);
     },
     Outcome::Ignored, Distrust::CopyNotRegular},
    {"link_as_the_folder", false,
     [](const LinkedFile& f) {
         fs::rename(f.pending, f.state.file("elsewhere"));
         fs::create_directory_symlink(f.state.file("elsewhere"), f.pending);
     },
     Outcome::Ignored, Distrust::FolderNotFolder},
    // The same bytes in another file under the name: not the file the copy was made for.
    {"target_replaced_by_another_file", false,
     [](const LinkedFile& f) {
         writeBytes(f.dir.file("planted"), readBytes(f.path));
         fs::rename(f.dir.file("planted"), f.path);
     },
     Outcome::Changed, Distrust::None},
};

class PlantedCopy : public ::testing::TestWithParam<PlantRow> {};

TEST_P(PlantedCopy, OnlyTheUsersOwnIsActedOn)
{
    const PlantRow& row = GetParam();
    if (row.needsRoot && ::geteuid() != 0)
        GTEST_SKIP() << "giving a file to another user needs root";
    const LinkedFile file(kOld);
    leaveTornUpdate(file.path, kOld, kNew, file.pending);
    row.plant(file);
    const std::string before = readBytes(file.path);
    const std::vector<std::string> pendingBefore = namesIn(file.pending);

    const auto interrupted = platform::finishInterruptedSaves(file.calls());

    ASSERT_EQ(interrupted.size(), 1u);
    EXPECT_EQ(interrupted[0].outcome, row.outcome);
    EXPECT_EQ(interrupted[0].distrust, row.distrust);
    if (row.outcome == Outcome::Finished) {
        EXPECT_EQ(readBytes(file.path), kNew);
        return;
    }
    EXPECT_EQ(readBytes(file.path), before) << "the file was acted on";
    if (row.outcome == Outcome::Ignored) {
        EXPECT_EQ(interrupted[0].path, file.pending);
        EXPECT_EQ(namesIn(file.pending), pendingBefore) << "an ignored copy was touched";
    }
}

INSTANTIATE_TEST_SUITE_P(Table, PlantedCopy, ::testing::ValuesIn(kPlantRows), test::rowName);

// A save does not leave its copy in a folder that others may write or that is another user's:
// the next start would ignore it, and others could read the list.
TEST(PendingFolder, NotTheUsersOwnAloneIsRefusedForACopy)
{
    const LinkedFile file(kOld);
    ::mkdir(file.pending.c_str(), 0700);
    ::chmod(file.pending.c_str(), 0777);

    const auto error = ioErrorOf([&] { platform::replaceFile(file.path, kNew, file.calls()); });

    ASSERT_TRUE(error.has_value());
    EXPECT_STREQ(error->what(), "File access denied");
    EXPECT_EQ(readBytes(file.path), kOld);
    EXPECT_TRUE(namesIn(file.pending).empty());
}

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
    EXPECT_TRUE(hasPendingCopy(file.pending));

    const auto second = platform::finishInterruptedSaves(file.calls());

    ASSERT_EQ(second.size(), 1u);
    EXPECT_EQ(second[0].outcome, Outcome::Finished);
    EXPECT_EQ(readBytes(file.path), kNew);
    EXPECT_FALSE(hasPendingCopy(file.pending));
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
    EXPECT_TRUE(hasPendingCopy(file.pending));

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
    EXPECT_FALSE(hasPendingCopy(calls.pending)) << "a pending copy is left";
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
    EXPECT_FALSE(hasPendingCopy(calls.pending));
}

} // namespace
} // namespace nivordo
