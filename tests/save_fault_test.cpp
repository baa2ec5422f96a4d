// SPDX-FileCopyrightText: The Nivordo developers
// SPDX-License-Identifier: MIT

// Robustness of saving: saves killed at random moments, every system call of a save failing
// in turn, and saves into places that cannot take them.
#include "app/settings_file.h"
#include "platform/runtime/file_save.h"
#include "platform/runtime/io_error.h"
#include "tests/support/child_process.h"
#include "tests/support/dictionary_file.h"
#include "tests/support/fault_injection.h"
#include "tests/support/io_error_of.h"
#include "tests/support/named_rows.h"
#include "words/dictionary.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <iostream>
#include <iterator>
#include <optional>
#include <random>
#include <sched.h>
#include <stdexcept>
#include <string>
#include <string_view>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace nivordo {
namespace {

using namespace test;
using test::PrintTo;
namespace fs = std::filesystem;

WordStore storeOf(char separator, int entries, const std::string& stem)
{
    WordStore store;
    store.Separator = separator;
    for (int i = 0; i < entries; ++i) {
        store.Words[i][kLeftPart] = stem + "-left-" + std::to_string(i);
        store.Words[i][kRightPart] = stem + "-right-" + std::to_string(i);
    }
    store.WordCount = entries;
    return store;
}

// ---------------------------------------------------------------------------------------------
// A save killed with SIGKILL at a random moment leaves the whole old or the whole new file.

// Forks a child that saves `store` to `path` and returns once the child is about to start;
// the child exits with 0 when the save went through.
pid_t startSave(const WordStore& store, const std::string& path, const platform::SaveCalls& calls)
{
    return startChild([&] {
        test::writeDictionary(store, path, calls);
        return true;
    });
}

// A new copy renamed into place, or an update in place of a file with a second hard link.
struct KillCase {
    const char* name;
    bool inPlace;
};

// Enough entries for a save of many writes, few enough for many saves.
constexpr int kKillEntries = 3000;

class KilledSave : public ::testing::TestWithParam<KillCase> {};

// A moment of a save that a kill is aimed at, and what the file is then.
struct Window {
    const char* name;
    bool inPlace;
    // The index of the call before which the save is in the window.
    std::function<size_t(const std::vector<Call>&)> callIndex;
    const char* killedAt; // "old", "new" or "torn"
};

size_t indexOf(const std::vector<Call>& calls, Call call, size_t from = 0)
{
    return static_cast<size_t>(
        std::find(calls.begin() + static_cast<long>(from), calls.end(), call) - calls.begin());
}

// The list's writes of an update in place: after its pending copy's folder sync, up to the
// truncate.
size_t firstListWrite(const std::vector<Call>& calls)
{
    return indexOf(calls, Call::SyncFolder) + 1;
}

const Window kWindows[] = {
    {"copy_whole_before_the_rename", false,
     [](const std::vector<Call>& calls) { return indexOf(calls, Call::Rename); }, "old"},
    {"after_the_rename", false,
     [](const std::vector<Call>& calls) {
         return indexOf(calls, Call::SyncFolder, indexOf(calls, Call::Rename));
     },
     "new"},
    {"pending_copy_on_disk", true, firstListWrite, "old"},
    {"list_half_written", true,
     [](const std::vector<Call>& calls) {
         return (firstListWrite(calls) + indexOf(calls, Call::Truncate)) / 2;
     },
     "torn"},
};

class KilledInItsWindow : public ::testing::TestWithParam<Window> {};

// The child says through a pipe when its save is in the window and waits there; the kill lands
// in the window every time. The next start then finishes what must be finished.
TEST_P(KilledInItsWindow, LeavesWhatTheWindowPromisesAndTheNextStartFinishesIt)
{
    constexpr int kRuns = 6;
    const Window& window = GetParam();
    TempDir dir;
    TempDir state;
    PlannedCalls calls;
    calls.pending = state.file("nivordo");
    calls.maxWrite = 4096; // an update in place writes the list in many steps
    const std::string path = dir.file("words.txt");
    const WordStore stores[2] = {storeOf(';', kKillEntries, "old"),
                                 storeOf(';', kKillEntries, "brand-new")};
    test::writeDictionary(stores[0], path, platform::SaveCalls::real());
    if (window.inPlace)
        fs::create_hard_link(path, dir.file("second-name.txt"));
    // Where the window is in a save of each table over the other.
    size_t windowAt[2] = {};
    for (const int to : {1, 0}) {
        PlannedCalls learn = calls;
        learn.calls.clear();
        test::writeDictionary(stores[to], path, learn);
        windowAt[to] = window.callIndex(learn.calls);
        ASSERT_LT(windowAt[to], learn.calls.size());
    }
    for (int run = 0; run < kRuns; ++run) {
        SCOPED_TRACE("run " + std::to_string(run));
        const std::string oldBytes = readBytes(path);
        const int to = oldBytes == stores[0].serialize() ? 1 : 0;
        const WordStore& next = stores[to];
        const size_t at = windowAt[to];
        const std::string newBytes = next.serialize();
        int report[2];
        ASSERT_EQ(::pipe(report), 0);
        PlannedCalls aimed = calls;
        aimed.calls.clear(); // counted from the save's first call
        aimed.before = [&report, at](size_t index, Call) {
            if (index != at)
                return;
            if (::write(report[1], "w", 1) == 1)
                ::pause(); // until the kill
        };
        const pid_t child = startChild([&] {
            test::writeDictionary(next, path, aimed);
            return true;
        });
        ::close(report[1]);
        char reached = 0;
        const bool inWindow = ::read(report[0], &reached, 1) == 1;
        ::close(report[0]);
        ::kill(child, SIGKILL);
        waitFor(child);
        ASSERT_TRUE(inWindow) << "the save ended without reaching the window";

        const std::string killedAt = readBytes(path);
        const std::string expected = std::string(window.killedAt) == "old"   ? oldBytes
                                     : std::string(window.killedAt) == "new" ? newBytes
                                                                             : std::string();
        if (expected.empty()) {
            EXPECT_TRUE(killedAt != oldBytes && killedAt != newBytes) << "not torn";
        } else {
            EXPECT_EQ(killedAt, expected);
        }
        const auto interrupted = platform::finishInterruptedSaves(calls);
        // Whatever the kill left of an update in place, the user confirmed it: it is finished.
        if (window.inPlace) {
            ASSERT_EQ(interrupted.size(), 1u);
            EXPECT_EQ(interrupted[0].outcome, platform::InterruptedSave::Outcome::Finished);
            EXPECT_EQ(readBytes(path), newBytes);
        } else {
            EXPECT_TRUE(interrupted.empty());
            EXPECT_EQ(readBytes(path), killedAt);
        }
        EXPECT_FALSE(hasPendingCopy(calls.pending)) << "a pending copy is left";
    }
}

INSTANTIATE_TEST_SUITE_P(Table, KilledInItsWindow, ::testing::ValuesIn(kWindows), test::rowName);

// An update in place killed part-way leaves a mix of the two, until the next start finishes it.
TEST_P(KilledSave, FileIsAlwaysWholeOldOrWholeNewAfterTheNextStart)
{
    const bool inPlace = GetParam().inPlace;
    TempDir dir;
    TempDir state;
    PlannedCalls calls; // the real calls, with a pending folder of the test's own
    calls.pending = state.file("nivordo");
    const std::string path = dir.file("words.txt");
    // Two tables of different lengths, so that no mix of the two can pass for either.
    const WordStore first = storeOf(';', kKillEntries, "old");
    const WordStore second = storeOf(';', kKillEntries, "brand-new");
    const std::string firstBytes = first.serialize();
    const std::string secondBytes = second.serialize();
    test::writeDictionary(first, path, platform::SaveCalls::real());
    if (inPlace)
        fs::create_hard_link(path, dir.file("second-name.txt"));
    const std::vector<std::string> names = dir.names();

    // The delays are counted from the moment the child starts its save and run up to half
    // again as long as such a save takes here (mostly its fsync). Every other one is spread
    // evenly on a log scale from a microsecond, to crowd the first milliseconds, the others
    // evenly.
    long saveMicros = 0;
    for (const WordStore* store : {&second, &first}) {
        const auto start = std::chrono::steady_clock::now();
        ASSERT_EQ(waitFor(startSave(*store, path, calls)), 0);
        saveMicros =
            std::max<long>(saveMicros, std::chrono::duration_cast<std::chrono::microseconds>(
                                           std::chrono::steady_clock::now() - start)
                                           .count());
    }
    ASSERT_EQ(readBytes(path), firstBytes);
    const long maxDelay = std::clamp<long>(saveMicros * 3 / 2, 1000, 50000);

    constexpr int kRuns = 80;
    std::mt19937 random(20240517);
    std::uniform_real_distribution<double> logDelays(0.0, std::log(static_cast<double>(maxDelay)));
    std::uniform_int_distribution<long> evenDelays(0, maxDelay);
    int killed = 0, killedOld = 0, killedNew = 0, finished = 0, leftovers = 0, torn = 0,
        finishedAtStart = 0;

    for (int run = 0; run < kRuns; ++run) {
        const bool onDiskIsFirst = readBytes(path) == firstBytes;
        const WordStore& next = onDiskIsFirst ? second : first;
        const std::string& nextBytes = onDiskIsFirst ? secondBytes : firstBytes;
        const auto delay = std::chrono::microseconds(
            run % 2 == 0 ? std::lround(std::exp(logDelays(random))) : evenDelays(random));
        SCOPED_TRACE("run " + std::to_string(run) + ", kill after " +
                     std::to_string(delay.count()) + " us");

        const pid_t child = startSave(next, path, calls);
        // Spin: a sleep here may oversleep by milliseconds.
        const auto killAt = std::chrono::steady_clock::now() + delay;
        while (std::chrono::steady_clock::now() < killAt) {
        }
        ::kill(child, SIGKILL);
        const int status = waitFor(child);

        const std::string killedAt = readBytes(path);
        if (killedAt != firstBytes && killedAt != secondBytes) {
            ASSERT_TRUE(inPlace) << "a torn file of " << killedAt.size() << " bytes";
            ++torn;
        }
        const auto interrupted = platform::finishInterruptedSaves(calls);
        const std::string after = readBytes(path);
        ASSERT_TRUE(after == firstBytes || after == secondBytes)
            << "a torn file of " << after.size() << " bytes after the next start";
        if (after != killedAt) {
            ASSERT_EQ(interrupted.size(), 1u);
            EXPECT_EQ(interrupted[0].outcome, platform::InterruptedSave::Outcome::Finished);
            EXPECT_EQ(after, nextBytes);
            ++finishedAtStart;
        } else {
            EXPECT_TRUE(interrupted.empty());
        }
        EXPECT_FALSE(hasPendingCopy(calls.pending)) << "a pending copy is left";
        if (WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) {
            ++killed;
            ++(after == nextBytes ? killedNew : killedOld);
        } else {
            ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the save failed";
            EXPECT_EQ(after, nextBytes) << "a finished save left the old file";
            ++finished;
        }
        // An unnamed temporary file leaves nothing when killed, but one named for the moment
        // between its link and its rename may stay; the next save removes it.
        for (const std::string& name : dir.names()) {
            if (std::find(names.begin(), names.end(), name) == names.end()) {
                ASSERT_EQ(name.rfind(".words.txt.", 0), 0u) << "a stray file " << name;
                ++leftovers;
            }
        }
    }
    // One more save finds every temporary file left by a killed one.
    const size_t seenBeforeLastSave = dir.names().size() - names.size();
    ASSERT_EQ(waitFor(startSave(first, path, calls)), 0);
    EXPECT_EQ(dir.names(), names);

    // Kills a few microseconds into a save are certain to land before it ends.
    EXPECT_GT(killed, 0);
    std::cout << "[ figures  ] " << GetParam().name << ": " << kRuns << " saves, kills 0-"
              << maxDelay << " us into the save: " << killed << " killed (" << killedOld
              << " left the old file, " << killedNew << " the new one after the next start), "
              << finished << " finished; torn by the kill: " << torn << ", finished at the next "
              << "start: " << finishedAtStart
              << "; temporary files seen after a kill: " << leftovers
              << " (each removed by the next save), " << seenBeforeLastSave
              << " before the last save, 0 after it\n";
    RecordProperty("killed", killed);
    RecordProperty("killed_old", killedOld);
    RecordProperty("killed_new", killedNew);
    RecordProperty("finished", finished);
    RecordProperty("leftovers", leftovers);
    RecordProperty("torn", torn);
    RecordProperty("finished_at_start", finishedAtStart);
}

const KillCase kKillCases[] = {{"copy", false}, {"in_place", true}};

INSTANTIATE_TEST_SUITE_P(EachWay, KilledSave, ::testing::ValuesIn(kKillCases), test::rowName);

// ---------------------------------------------------------------------------------------------
// Every system call of a save failing in turn.

struct Saver {
    const char* name;
    const char* fileName;
    std::string oldBytes;
    std::string newBytes;
    std::function<void(const std::string& path, const platform::SaveCalls& calls)> save;
    bool looksLast = false; // reads the file first and looks again before replacing it
};

std::vector<Saver> savers()
{
    // About 20 KB, so that the dictionary takes several writes.
    const WordStore store = storeOf('|', 500, "neu");
    const Settings settings{"/home/user/words/new dictionary.txt", "german"};
    return {
        {"dictionary", "words.txt", ";\r\nold;alt\r\n", store.serialize(),
         [store](const std::string& path, const platform::SaveCalls& calls) {
             test::writeDictionary(store, path, calls);
         }},
        {"settings", "nivordo.ini", "/old/words.txt\r\nfrench\r\n",
         "/home/user/words/new dictionary.txt\r\ngerman\r\n",
         [settings](const std::string& path, const platform::SaveCalls& calls) {
             writeSettings(path, settings, calls);
         }},
        {"settings_first_line", "nivordo.ini", "/old/words.txt\r\nfrench\r\n",
         "/home/user/words/new dictionary.txt\r\n",
         [](const std::string& path, const platform::SaveCalls& calls) {
             writeSettingsFirstLine(path, "/home/user/words/new dictionary.txt", calls);
         }},
        {"dictionary_deletion", "words.txt", store.serialize() + "gone|weg\r\n", store.serialize(),
         [](const std::string& path, const platform::SaveCalls& calls) {
             WordStore read;
             read.readDictionary(path, true, platform::SaveCalls::real());
             read.removeEntry(read.WordCount - 1);
             read.saveDictionary(calls);
         },
         true},
    };
}

struct ErrnoCase {
    int err;
    IoError::Kind kind;
    const char* message;
};

const ErrnoCase kErrnos[] = {
    {ENOSPC, IoError::Kind::Other, "I/O error 28"},
    {EDQUOT, IoError::Kind::Other, "I/O error 122"},
    {EIO, IoError::Kind::Other, "I/O error 5"},
    {EFBIG, IoError::Kind::Other, "I/O error 27"},
    {EACCES, IoError::Kind::AccessDenied, "File access denied"},
    {EPERM, IoError::Kind::AccessDenied, "File access denied"},
    {EROFS, IoError::Kind::AccessDenied, "File access denied"},
};

size_t openDescriptors()
{
    return static_cast<size_t>(
        std::distance(fs::directory_iterator("/proc/self/fd"), fs::directory_iterator()));
}

// The ways a save goes: an unnamed copy linked and renamed into place, a named copy where the
// file system has no unnamed files, and an update in place of a hard-linked file, with and
// without unnamed files and fallocate (its pending copy is named then, and the growth is
// written first).
enum class Way { Unnamed, Named, InPlace, InPlaceNamedWithoutFallocate };

struct WayCase {
    Way way;
    const char* name;
    std::vector<Call> lastCalls; // how a save that does not fail ends
};

const WayCase kWays[] = {
    {Way::Unnamed,
     "unnamed copy",
     {Call::Fsync, Call::Link, Call::Close, Call::Rename, Call::SyncFolder}},
    {Way::Named, "named copy", {Call::Fsync, Call::Close, Call::Rename, Call::SyncFolder}},
    {Way::InPlace, "in place", {Call::Write, Call::Truncate, Call::Fsync}},
    {Way::InPlaceNamedWithoutFallocate,
     "in place without unnamed files or fallocate",
     {Call::Write, Call::Truncate, Call::Fsync}},
};

bool inPlace(Way way)
{
    return way == Way::InPlace || way == Way::InPlaceNamedWithoutFallocate;
}

// The calls that a new copy makes after its rename, to make the rename durable and to look for
// late writes to the file it replaced: their failure is no failure of the save.
bool afterRename(Way way, const std::vector<Call>& calls, size_t at)
{
    return !inPlace(way) && static_cast<long>(at) >
                                std::find(calls.begin(), calls.end(), Call::Rename) - calls.begin();
}

// The calls for one save: every call real and recorded, the one at `failAt` failing.
PlannedCalls planFor(const WayCase& way, const std::string& pending, const std::vector<Call>& calls,
                     size_t failAt, int err)
{
    PlannedCalls plan;
    plan.unnamedFiles = way.way != Way::Named && way.way != Way::InPlaceNamedWithoutFallocate;
    plan.reserveSupported = way.way != Way::InPlaceNamedWithoutFallocate;
    plan.maxWrite = 4096; // a save of a few pages makes several writes
    plan.pending = pending;
    if (failAt < calls.size()) {
        const auto occurrence =
            std::count(calls.begin(), calls.begin() + static_cast<long>(failAt), calls[failAt]);
        plan.failure = PlannedCalls::Failure{calls[failAt], static_cast<int>(occurrence), err};
    }
    return plan;
}

// An update in place that failed once it had begun to write puts the old bytes back: with
// writes, a truncate and an fsync, and nothing else.
bool onlyPutsBack(const std::vector<Call>& calls, size_t failedAt)
{
    return std::all_of(calls.begin() + static_cast<long>(failedAt) + 1, calls.end(), [](Call call) {
        return call == Call::Write || call == Call::Truncate || call == Call::Fsync;
    });
}

TEST(FailingSave, EveryCallFailingInTurnKeepsTheOldFile)
{
    const size_t descriptorsBefore = openDescriptors();
    int failedSaves = 0;
    for (const WayCase& way : kWays) {
        for (const Saver& saver : savers()) {
            for (const bool oldExists : {true, false}) {
                if ((inPlace(way.way) || saver.looksLast) && !oldExists)
                    continue; // a deletion is made in a list read from the file
                SCOPED_TRACE(std::string(way.name) + ", " + saver.name +
                             (oldExists ? ", over an old file" : ", new file"));
                TempDir dir;
                TempDir state;
                const std::string pending = state.file("nivordo");
                const std::string path = dir.file(saver.fileName);
                const auto reset = [&] {
                    if (oldExists)
                        writeBytes(path, saver.oldBytes);
                    else
                        fs::remove(path);
                };
                reset();
                if (inPlace(way.way))
                    fs::create_hard_link(path, dir.file("second-name"));
                const std::vector<std::string> namesBefore = dir.names();

                // A save that does not fail, to learn its calls.
                const PlannedCalls learn = planFor(way, pending, {}, 0, 0);
                saver.save(path, learn);
                const std::vector<Call> calls = learn.calls;
                EXPECT_EQ(readBytes(path), saver.newBytes);
                ASSERT_GE(calls.size(), way.lastCalls.size());
                if (saver.looksLast) {
                    // The last look comes just before the rename or the list's first write.
                    const auto look = std::find(calls.begin(), calls.end(), Call::OpenToCompare);
                    const auto replace =
                        std::find(look, calls.end(), inPlace(way.way) ? Call::Write : Call::Rename);
                    EXPECT_TRUE(replace != calls.end() &&
                                std::all_of(look + 1, replace,
                                            [](Call call) { return call == Call::Read; }));
                } else {
                    EXPECT_TRUE(
                        std::equal(way.lastCalls.rbegin(), way.lastCalls.rend(), calls.rbegin()));
                }
                if (!inPlace(way.way)) {
                    const auto writes = std::count(calls.begin(), calls.end(), Call::Write);
                    EXPECT_EQ(writes, static_cast<long>((saver.newBytes.size() + 4095) / 4096));
                }
                EXPECT_FALSE(hasPendingCopy(pending));

                for (size_t at = 0; at < calls.size(); ++at) {
                    for (const ErrnoCase& e : kErrnos) {
                        SCOPED_TRACE(std::string("call ") + std::to_string(at) + " (" +
                                     nameOf(calls[at]) + ") fails with " + std::strerror(e.err));
                        reset();
                        const PlannedCalls failing = planFor(way, pending, calls, at, e.err);
                        if (afterRename(way.way, calls, at)) {
                            // The new copy is whole on disk and in place by now.
                            EXPECT_NO_THROW(saver.save(path, failing));
                            EXPECT_EQ(readBytes(path), saver.newBytes);
                            continue;
                        }
                        const auto error = ioErrorOf([&] { saver.save(path, failing); });
                        ASSERT_GE(failing.calls.size(), at + 1);
                        EXPECT_TRUE(std::equal(calls.begin(), calls.begin() + static_cast<long>(at),
                                               failing.calls.begin()));
                        if (inPlace(way.way)) {
                            EXPECT_TRUE(onlyPutsBack(failing.calls, at))
                                << "the save went on after a failure";
                        } else {
                            EXPECT_EQ(failing.calls.size(), at + 1)
                                << "the save went on after a failure";
                        }

                        ASSERT_TRUE(error.has_value());
                        EXPECT_EQ(error->kind(), e.kind);
                        EXPECT_EQ(error->systemError(), e.err);
                        EXPECT_STREQ(error->what(), e.message);
                        if (oldExists) {
                            EXPECT_EQ(readBytes(path), saver.oldBytes);
                        }
                        EXPECT_EQ(dir.names(), namesBefore);
                        EXPECT_FALSE(hasPendingCopy(pending)) << "a pending copy is left";
                        ++failedSaves;
                    }
                }
            }
        }
    }
    // No failure path leaves its temporary file open.
    EXPECT_EQ(openDescriptors(), descriptorsBefore);
    std::cout << "[ figures  ] " << failedSaves << " saves failed on purpose, one call each\n";
}

// A named temporary file of a save that died is removed by a later save of the same file, or
// by the next start for the remembered files: on a local file system at once when its process
// is gone, also where the save itself writes named temporaries (no unnamed ones on FUSE or
// without /proc), and after a minute when its process number is in use again.
TEST(FailingSave, LaterSaveOrStartRemovesStaleTemporariesOfItsOwnFileOnly)
{
    const pid_t gone = endedProcess();
    struct Trigger {
        const char* name;
        std::function<void(const std::string& path)> run;
    };
    const Trigger triggers[] = {
        {"save with unnamed temporaries",
         [](const std::string& path) {
             test::writeDictionary(storeOf(';', 2, "x"), path, platform::SaveCalls::real());
         }},
        {"save with named temporaries",
         [](const std::string& path) {
             PlannedCalls named;
             named.unnamedFiles = false;
             test::writeDictionary(storeOf(';', 2, "x"), path, named);
         }},
        {"start", [](const std::string& path) { platform::removeStaleTemporaries(path); }},
    };
    for (const Trigger& trigger : triggers) {
        SCOPED_TRACE(trigger.name);
        TempDir dir;
        const std::string path = dir.file("words.txt");
        writeBytes(path, ";\r\n");
        const auto temporary = [&](const std::string& file, pid_t pid) {
            const std::string name = leftTemporaryName(file, pid);
            writeBytes(dir.file(name), "left over");
            return name;
        };
        const std::string ofGone = temporary("words.txt", gone);
        const std::string ofLiving = temporary("words.txt", ::getpid());
        const std::string oldOfLiving = temporary("words.txt", ::getppid());
        const std::string ofOtherFile = temporary("other.txt", gone);
        const auto twoMinutesAgo = fs::file_time_type::clock::now() - std::chrono::minutes(2);
        fs::last_write_time(dir.file(oldOfLiving), twoMinutesAgo);

        trigger.run(path);

        std::vector<std::string> expected = {"words.txt", ofLiving, ofOtherFile};
        std::sort(expected.begin(), expected.end());
        EXPECT_EQ(dir.names(), expected);
    }
}

// ---------------------------------------------------------------------------------------------
// Saves into places that cannot take them.

TEST(RefusedSave, FolderAsTargetStaysAsItWas)
{
    for (const Saver& saver : savers()) {
        SCOPED_TRACE(saver.name);
        TempDir dir;
        const std::string target = dir.file(saver.fileName);
        fs::create_directory(target);
        writeBytes(dir.file(std::string(saver.fileName) + "/keep.txt"), saver.oldBytes);
        const Snapshot before = Snapshot::of(target);
        const std::vector<std::string> namesBefore = dir.names();

        const auto error = ioErrorOf([&] { saver.save(target, platform::SaveCalls::real()); });

        ASSERT_TRUE(error.has_value());
        EXPECT_EQ(error->kind(), IoError::Kind::AccessDenied);
        EXPECT_STREQ(error->what(), "File access denied");
        EXPECT_EQ(Snapshot::of(target), before);
        EXPECT_EQ(readBytes(dir.file(std::string(saver.fileName) + "/keep.txt")), saver.oldBytes);
        EXPECT_EQ(dir.names(), namesBefore);
    }
}

TEST(RefusedSave, MissingFolderCreatesNothing)
{
    for (const Saver& saver : savers()) {
        SCOPED_TRACE(saver.name);
        TempDir dir;
        const auto error = ioErrorOf([&] {
            saver.save(dir.file("gone/" + std::string(saver.fileName)),
                       platform::SaveCalls::real());
        });
        ASSERT_TRUE(error.has_value());
        EXPECT_EQ(error->kind(), IoError::Kind::InvalidFilename);
        EXPECT_STREQ(error->what(), "Invalid filename");
        EXPECT_TRUE(dir.names().empty());
    }
}

// Mounts `folder` over itself read-only.
bool mountReadOnly(const std::string& folder)
{
    const char* dir = folder.c_str();
    return ::mount(dir, dir, nullptr, MS_BIND, nullptr) == 0 &&
           ::mount(nullptr, dir, nullptr, MS_BIND | MS_REMOUNT | MS_RDONLY, nullptr) == 0;
}

TEST(RefusedSave, ReadOnlyFileSystem)
{
    for (const Saver& saver : savers()) {
        for (const bool oldExists : {true, false}) {
            if (saver.looksLast && !oldExists)
                continue; // a deletion is made in a list read from the file
            SCOPED_TRACE(std::string(saver.name) +
                         (oldExists ? ", over an old file" : ", new file"));
            TempDir dir;
            const std::string path = dir.file(saver.fileName);
            if (oldExists)
                writeBytes(path, saver.oldBytes);
            const std::vector<std::string> namesBefore = dir.names();

            const auto report =
                reportWithPrivateMounts([&] { return mountReadOnly(dir.path().string()); },
                                        [&] {
                                            return describe(ioErrorOf([&] {
                                                saver.save(path, platform::SaveCalls::real());
                                            }));
                                        });
            if (!report)
                GTEST_SKIP() << "no right to mount here (needs root with CAP_SYS_ADMIN)";

            EXPECT_EQ(*report, "30 File access denied"); // EROFS
            if (oldExists) {
                EXPECT_EQ(readBytes(path), saver.oldBytes);
            }
            EXPECT_EQ(dir.names(), namesBefore);
        }
    }
}

} // namespace
} // namespace nivordo
