// SPDX-FileCopyrightText: The Nivordo developers
// SPDX-License-Identifier: MIT
// When a followed list is read again: after a quiet time, at the latest a while after the first
// notice however busy the writer, and never more than once a second. On a clock of the test's own.
#include "platform/runtime/file_read.h"
#include "platform/runtime/follow_pace.h"
#include "tests/support/temp_dir_test.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <vector>

namespace nivordo::platform {
namespace {

using namespace std::chrono_literals;
using Clock = FollowPace::Clock;
using std::chrono::milliseconds;

// The test's clock: milliseconds from a start of its own.
Clock::time_point at(milliseconds offset)
{
    return Clock::time_point{} + offset;
}

// The reads that the pace gives for notices at `notices` (in order), with the clock moved one
// millisecond at a time, as a timer armed for due() would fire.
std::vector<milliseconds> readsFor(const std::vector<milliseconds>& notices)
{
    FollowPace pace;
    std::vector<milliseconds> reads;
    auto next = notices.begin();
    const milliseconds end = notices.back() + 10s;
    for (milliseconds now{0}; now <= end; ++now) {
        for (; next != notices.end() && *next == now; ++next)
            pace.noticed(at(now));
        if (const auto due = pace.due(); due && *due <= at(now)) {
            pace.read(at(now));
            reads.push_back(now);
        }
    }
    return reads;
}

std::vector<milliseconds> every(milliseconds period, milliseconds length)
{
    std::vector<milliseconds> notices;
    for (milliseconds t{0}; t < length; t += period)
        notices.push_back(t);
    return notices;
}

TEST(FollowPace, NothingIsDueWithoutANotice)
{
    FollowPace pace;
    EXPECT_FALSE(pace.due());
    pace.noticed(at(0ms));
    pace.read(at(250ms));
    EXPECT_FALSE(pace.due());
}

TEST(FollowPace, ASaveInStepsIsReadOnceWhenQuiet)
{
    // An editor's save: three notices close together, then nothing.
    EXPECT_EQ(readsFor({0ms, 40ms, 90ms}), std::vector<milliseconds>{90ms + FollowPace::kQuiet});
    EXPECT_EQ(readsFor({0ms}), std::vector<milliseconds>{FollowPace::kQuiet});
}

TEST(FollowPace, SeparateChangesAreEachRead)
{
    EXPECT_EQ(readsFor({0ms, 5000ms, 9000ms}), (std::vector<milliseconds>{250ms, 5250ms, 9250ms}));
}

// Whatever the writer's rhythm: every notice is read within the ceiling, two reads are at
// least the gap apart, and so the last change is read once the writer stops.
TEST(FollowPace, ABusyWriterIsReadWithinTheCeilingAndAtMostOnceASecond)
{
    struct Row {
        const char* name;
        std::vector<milliseconds> notices;
    };
    const std::vector<Row> rows{
        {"a rename every 100 ms for 20 s", every(100ms, 20s)},
        {"an append every millisecond for 20 s", every(1ms, 20s)},
        {"a change every 300 ms, longer than the quiet time", every(300ms, 20s)},
        {"a change every 900 ms", every(900ms, 20s)},
        {"two bursts", {0ms, 1ms, 2ms, 1100ms, 1101ms}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const std::vector<milliseconds> reads = readsFor(row.notices);
        ASSERT_FALSE(reads.empty());
        for (size_t i = 1; i < reads.size(); ++i)
            EXPECT_GE(reads[i] - reads[i - 1], FollowPace::kGap) << "read " << i;
        for (const milliseconds notice : row.notices) {
            const auto read = std::lower_bound(reads.begin(), reads.end(), notice);
            ASSERT_NE(read, reads.end()) << "notice at " << notice.count() << " ms never read";
            EXPECT_LE(*read - notice, FollowPace::kCeiling) << "notice at " << notice.count();
        }
    }
}

TEST(FollowPace, AStormCostsAboutOneReadInTwoSeconds)
{
    // 20 s of renames every 100 ms: one read each time the ceiling is reached, not 200.
    const std::vector<milliseconds> reads = readsFor(every(100ms, 20s));
    EXPECT_EQ(reads.front(), FollowPace::kCeiling);
    EXPECT_GE(reads.size(), 9u);
    EXPECT_LE(reads.size(), 11u);
}

TEST(FollowPace, ResetForgetsTheNoticesAndTheLastRead)
{
    FollowPace pace;
    pace.noticed(at(0ms));
    pace.read(at(250ms));
    pace.noticed(at(300ms));
    pace.reset();
    EXPECT_FALSE(pace.due());
    // No gap after a read of the file followed before.
    pace.noticed(at(400ms));
    EXPECT_EQ(pace.due(), at(400ms + FollowPace::kQuiet));
}

class FileStampTest : public test::TempDirTest {};

TEST_F(FileStampTest, ChangesWithEveryChangeAnotherProgramMakes)
{
    const std::string list = dir.write("list.txt", std::string(";\r\na;b\r\n"));
    const FileStamp before = stampOf(list);
    EXPECT_EQ(stampOf(list), before) << "a look changes nothing";
    EXPECT_NE(before, FileStamp{});

    std::ofstream(list, std::ios::binary | std::ios::app) << "c;d\r\n";
    const FileStamp appended = stampOf(list);
    EXPECT_NE(appended, before);

    // Same size, same bytes, another file renamed over it.
    std::filesystem::rename(dir.write("new", std::string(";\r\na;b\r\nc;d\r\n")), list);
    EXPECT_NE(stampOf(list), appended);

    std::filesystem::remove(list);
    EXPECT_EQ(stampOf(list), FileStamp{});
}

} // namespace
} // namespace nivordo::platform
