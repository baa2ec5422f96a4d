// SPDX-FileCopyrightText: The Nivordo developers
// SPDX-License-Identifier: MIT
//
// The audio lesson without a window: its order, the timing of every stretch, and the file
// written on a stand-in voice whose tones are of known length, read back to the sample.
#include "lesson/lesson_command.h"
#include "lesson/lesson_failure.h"
#include "lesson/lesson_file.h"
#include "lesson/lesson_plan.h"
#include "lesson/lesson_progress.h"
#include "lesson/sound_files.h"
#include "lesson/voice.h"
#include "tests/support/child_process.h"
#include "tests/support/fault_injection.h"
#include "tests/support/named_rows.h"
#include "tests/support/temp_dir_test.h"
#include "tests/support/tone_voice.h"

#include <gtest/gtest.h>
#include <sndfile.h>

#include <algorithm>
#include <csignal>
#include <fcntl.h>
#include <fstream>
#include <future>
#include <new>
#include <set>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

namespace nivordo {
namespace {

using test::TempDir;
using test::TempDirTest;
using test::ToneVoice;

const Cancelled kNever = false;

const platform::SaveCalls& realCalls()
{
    return platform::SaveCalls::real();
}

// A draw that gives the scripted values in turn, each kept below the count it is asked for.
DrawIndex scriptedDraw(std::vector<int> values)
{
    // The position is held by a shared pointer, so copies of the draw go on through one script
    // instead of each starting it again.
    auto next = std::make_shared<std::size_t>(0);
    return [values = std::move(values), next](int count) {
        // Past the end of the script the value is 0, and the cap keeps a value in range: a
        // scripted 5 asked below 3 gives 2.
        const int value = *next < values.size() ? values[(*next)++] : 0;
        return std::min(value, count - 1);
    };
}

// Three entries take two draws, one of 3 and one of 2, so the loops run through 3 * 2 = 6 scripts.
// Three entries also have 6 orders, and the set drops repeats, so a size of 6 means that each
// order came once.
TEST(LessonOrder, EveryDrawOfThreeGivesAnotherOrderOfAllThree)
{
    std::set<std::vector<int>> orders;
    for (int first = 0; first < 3; ++first) {
        for (int second = 0; second < 2; ++second) {
            std::vector<int> order = lessonOrder(3, scriptedDraw({first, second}));
            std::vector<int> sorted = order;
            std::ranges::sort(sorted);
            EXPECT_EQ(sorted, (std::vector<int>{0, 1, 2})) << "an entry missing or twice";
            orders.insert(order);
        }
    }
    EXPECT_EQ(orders.size(), 6u) << "some order of three can never come";
}

TEST(LessonOrder, TheDrawIsAskedBelowTheEntriesNotPlacedYet)
{
    std::vector<int> asked;
    // Answering with the highest index each time makes the result easy to follow: if the drawn
    // entry is swapped into the first open place, 0123 becomes 3120, 3021 and then 3012. The last
    // entry has no choice left, so no draw of 1 is asked for.
    const std::vector<int> order = lessonOrder(4, [&asked](int count) {
        asked.push_back(count);
        return count - 1;
    });
    EXPECT_EQ(asked, (std::vector<int>{4, 3, 2}));
    EXPECT_EQ(order, (std::vector<int>{3, 0, 1, 2}));
    EXPECT_TRUE(lessonOrder(0, scriptedDraw({})).empty());
    EXPECT_EQ(lessonOrder(1, scriptedDraw({})), (std::vector<int>{0}));
}

// Each side as the drill shows it, said in its side's language; Reverse asks the right part.
TEST_F(TempDirTest, CardsSayEachSideInItsLanguageAndReverseSwapsThem)
{
    WordStore store;
    // The first line is the separator and the blank line is no entry, so dog, people and cat have
    // the indexes 0, 1 and 2. The & and the marks in round and square brackets must be gone from
    // the spoken texts.
    store.readDictionary(dir.write("english-german.txt", ";\r\n&dog;der Hund\r\n\r\npeople "
                                                         "(pl);die Leute [pl]\r\ncat;\r\n"),
                         true, realCalls());
    const SideLanguages languages{"en", "de"};
    const std::vector<int> order{2, 0, 1};
    EXPECT_EQ(lessonCards(store, order, false, languages),
              (std::vector<LessonCard>{{{"cat", "en"}, {"", "de"}},
                                       {{"dog", "en"}, {"der Hund", "de"}},
                                       {{"people", "en"}, {"die Leute", "de"}}}));
    // Text and language move together: a swap of the texts alone would have German words said by
    // an English voice.
    EXPECT_EQ(lessonCards(store, order, true, languages),
              (std::vector<LessonCard>{{{"", "de"}, {"cat", "en"}},
                                       {{"der Hund", "de"}, {"dog", "en"}},
                                       {{"die Leute", "de"}, {"people", "en"}}}));
    const LessonRequest lesson = lessonOf(store, languages, false, 2000, scriptedDraw({1, 1}));
    EXPECT_EQ(lesson.title, "english-german");
    EXPECT_EQ(lesson.intervalMs, 2000);
    ASSERT_EQ(lesson.cards.size(), 3u);
    EXPECT_EQ(lesson.cards[0].question.text, "people");
}

TEST(LessonProgressText, EntriesDoneAndTimeLeft)
{
    using namespace std::chrono_literals;
    const Language english;
    // With no entry done there is no pace to reckon from. After that the time per entry done is
    // multiplied by the entries left: 10 s for 2 of 6 gives 5 s * 4 = 20 s.
    EXPECT_EQ(timeLeft(5s, 0, 6), std::nullopt);
    EXPECT_EQ(timeLeft(10s, 2, 6), 20s);
    EXPECT_EQ(timeLeft(10s, 6, 6), 0s);
    EXPECT_EQ(timeLeft(30600ms, 1, 3), 62s) << "rounded up";
    EXPECT_EQ(progressText(english, 0, 6, std::nullopt), "0 of 6 entries written");
    EXPECT_EQ(progressText(english, 2, 6, 20s), "2 of 6 entries written, about 0:20 left");
    EXPECT_EQ(progressText(english, 1, 388, 725s), "1 of 388 entries written, about 12:05 left");
}

struct PaceRow {
    const char* name;
    const char* seconds;
    std::optional<int> interval;
};

// Both ends of the range are allowed, 1 and 5. The whole text has to be a number, so 2s is refused
// though it starts with one.
const PaceRow kPaceRows[] = {
    {"none_given_is_the_sliders_start", "", 3000},
    {"one", "1", 1000},
    {"half_seconds", "2.5", 2500},
    {"five", "5", 5000},
    {"below_one", "0.5", std::nullopt},
    {"above_five", "5.1", std::nullopt},
    {"not_a_number", "fast", std::nullopt},
    {"number_then_more", "2s", std::nullopt},
    {"negative", "-2", std::nullopt},
};

class PaceTable : public ::testing::TestWithParam<PaceRow> {};

TEST_P(PaceTable, SecondsFromOneToFive)
{
    EXPECT_EQ(paceInterval(GetParam().seconds), GetParam().interval);
}

// The name of a row becomes part of its test's name, so within a table names must be unique and
// made of letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Table, PaceTable, ::testing::ValuesIn(kPaceRows), test::rowName);

struct TimelineRow {
    const char* name;
    std::vector<std::int64_t> sounds;
    std::vector<std::int64_t> starts;
    std::int64_t length;
};

// Interval 100, pause 30.
const TimelineRow kTimelineRows[] = {
    {"short_words_one_interval_each", {40, 60, 10, 99}, {0, 100, 200, 300}, 400},
    {"silent_side_still_one_interval", {40, 0}, {0, 100}, 200},
    {"word_as_long_as_the_interval", {100, 50}, {0, 100}, 200},
    {"long_question_then_the_pause", {150, 50}, {0, 180}, 280},
    {"long_answer_then_the_pause", {50, 230}, {0, 100}, 360},
    {"none", {}, {}, 0},
};

class LessonTimelineTable : public ::testing::TestWithParam<TimelineRow> {};

TEST_P(LessonTimelineTable, StartsAndLength)
{
    const TimelineRow& row = GetParam();
    // A sound no longer than the interval takes one interval; a longer one takes its own length
    // plus the pause. For {150, 50} the second starts at 150 + 30 = 180 and the end is 180 + 100 =
    // 280. For {50, 230} the pause counts after the last sound too: 100 + 230 + 30 = 360.
    const LessonTimeline timeline = lessonTimeline(row.sounds, 100, 30);
    EXPECT_EQ(timeline.starts, row.starts);
    EXPECT_EQ(timeline.length, row.length);
}

INSTANTIATE_TEST_SUITE_P(Table, LessonTimelineTable, ::testing::ValuesIn(kTimelineRows),
                         test::rowName);

// ---------------------------------------------------------------------------------------------
// The file, on the tone voice.

struct ReadSound {
    int rate = 0;
    int format = 0;
    std::vector<std::int16_t> samples;
    std::string title;
    std::string artist;
};

ReadSound readSound(const std::string& path)
{
    SF_INFO info{};
    SNDFILE* file = sf_open(path.c_str(), SFM_READ, &info);
    if (!file)
        throw std::runtime_error("cannot read " + path + ": " + sf_strerror(nullptr));
    // One sample is reserved per frame, so this reader fits mono files only; more channels would
    // need more room.
    ReadSound sound{info.samplerate, info.format, std::vector<std::int16_t>(info.frames), {}, {}};
    sound.samples.resize(std::size_t(sf_readf_short(file, sound.samples.data(), info.frames)));
    // The strings belong to the open file, so they are copied before it is closed; a null pointer
    // means the file has no such tag.
    if (const char* title = sf_get_string(file, SF_STR_TITLE))
        sound.title = title;
    if (const char* artist = sf_get_string(file, SF_STR_ARTIST))
        sound.artist = artist;
    sf_close(file);
    return sound;
}

// Where each run of sound begins: the first loud sample after a silent one.
std::vector<std::int64_t> soundStarts(const std::vector<std::int16_t>& samples, int threshold)
{
    std::vector<std::int64_t> starts;
    bool inSound = false;
    for (std::size_t i = 0; i < samples.size(); ++i) {
        // One sample at or below the threshold inside a tone would count as a new start, so the
        // tones have to stay above it throughout. With threshold 0, the samples 0, 9, 9, 0, 9 give
        // the starts 1 and 4.
        const bool loud = std::abs(int(samples[i])) > threshold;
        if (loud && !inSound)
            starts.push_back(std::int64_t(i));
        inSound = loud;
    }
    return starts;
}

LessonCard card(std::string question, std::string answer)
{
    return {{std::move(question), "en"}, {std::move(answer), "de"}};
}

// At 1 s (8000 samples) with 1000 samples a character: "twelve chars" (12000 samples) is longer
// than the interval and an empty answer is a silent stretch.
LessonRequest threeCards()
{
    return {{card("dog", "Hund"), card("twelve chars", "x"), card("cat", "")}, 1000, "Animals"};
}

// One flat list, question before answer, as lessonTimeline takes it. For threeCards it is 3000,
// 4000, 12000, 1000, 3000, 0.
std::vector<std::int64_t> expectedLengths(const LessonRequest& request, const ToneVoice& tone)
{
    std::vector<std::int64_t> lengths;
    for (const LessonCard& each : request.cards)
        for (const Utterance* said : {&each.question, &each.answer})
            lengths.push_back(tone.lengthOf(said->text));
    return lengths;
}

bool write(const std::string& path, const LessonRequest& request, const Voice& voice,
           unsigned threads = 3)
{
    std::atomic<bool> cancelled = false;
    return writeLesson(
        sndfileLibrary(), path, request, voice, threads, [](int, int) {}, cancelled, realCalls());
}

struct FormatRow {
    const char* name;
    const char* extension;
    bool lossless;
};

const FormatRow kFormatRows[] = {
    {"wav", "wav", true},
    {"flac", "flac", true},
    {"ogg_vorbis", "ogg", false},
};

class LessonFileTable : public test::TempDirTableTest<FormatRow> {};

TEST_P(LessonFileTable, EveryStretchWhereThePlanPutsIt)
{
    const FormatRow& row = GetParam();
    const ToneVoice tone;
    const LessonRequest request = threeCards();
    const std::string path = dir.file(std::string("lesson.") + row.extension);
    ASSERT_TRUE(write(path, request, tone.voice()));

    // The pause is 300 ms, 2400 samples at 8000 a second. The third sound is longer than its
    // interval, so the fourth starts at 16000 + 12000 + 2400 = 30400; the others follow 8000 after
    // the one before.
    const LessonTimeline plan = lessonTimeline(expectedLengths(request, tone), ToneVoice::kRate,
                                               samplesOf(300, ToneVoice::kRate));
    ASSERT_EQ(plan.starts, (std::vector<std::int64_t>{0, 8000, 16000, 30400, 38400, 46400}));
    const ReadSound sound = readSound(path);
    EXPECT_EQ(sound.rate, ToneVoice::kRate);
    EXPECT_EQ(std::int64_t(sound.samples.size()), plan.length) << "the file's length";
    EXPECT_EQ(sound.title, "Animals");
    EXPECT_EQ(sound.artist, "Nivordo");
    // The last card's answer is empty: nothing is heard in its stretch.
    const std::vector<std::int64_t> heard(plan.starts.begin(), plan.starts.end() - 1);
    // Without loss, silence reads back as zeros, so a value other than zero is sound and the
    // places must match to the sample.
    if (row.lossless) {
        EXPECT_EQ(soundStarts(sound.samples, 0), heard);
    } else {
        // A lossy codec leaves faint noise in silence and blurs the edges, so a sample counts as
        // sound only above a quarter of the tone's level, and 80 samples, 10 ms, are allowed
        // either way. The counts must agree first, since the loop uses one index for both lists.
        const std::vector<std::int64_t> found = soundStarts(sound.samples, ToneVoice::kLevel / 4);
        ASSERT_EQ(found.size(), heard.size());
        for (std::size_t i = 0; i < heard.size(); ++i)
            EXPECT_NEAR(found[i], heard[i], 80) << "stretch " << i;
    }
    EXPECT_EQ(test::namesIn(dir.path()), std::vector<std::string>{path.substr(path.rfind('/') + 1)})
        << "a temporary file is left";
}

INSTANTIATE_TEST_SUITE_P(Table, LessonFileTable, ::testing::ValuesIn(kFormatRows), test::rowName);

TEST_F(TempDirTest, OpusIsWrittenAtARateOpusKnows)
{
    const ToneVoice tone;
    const LessonRequest request = threeCards();
    const std::string path = dir.file("lesson.opus");
    ASSERT_TRUE(write(path, request, tone.voice()));
    const ReadSound sound = readSound(path);
    EXPECT_EQ(sound.rate, 24000);
    EXPECT_EQ(sound.format & SF_FORMAT_SUBMASK, SF_FORMAT_OPUS);
    // Each tone three times as long in samples at three times the rate.
    std::vector<std::int64_t> lengths = expectedLengths(request, tone);
    for (std::int64_t& length : lengths)
        length *= 3;
    // 300 ms are 7200 samples at this rate, and the plan comes to 163200 samples, three times
    // 54400. The file may differ by 0.05 s, or 1200 samples.
    const std::int64_t planned = lessonTimeline(lengths, 24000, 7200).length;
    EXPECT_NEAR(double(sound.samples.size()), double(planned), 24000 * 0.05);
}

TEST_F(TempDirTest, ReplacesAnOldLessonOnlyWhenWhole)
{
    const std::string path = dir.write("lesson.wav", "old");
    const ToneVoice tone;
    std::atomic<bool> cancelled = false;
    std::vector<std::string> seen;
    ASSERT_TRUE(writeLesson(
        sndfileLibrary(), path, threeCards(), tone.voice(), 2,
        [&](int done, int total) {
            seen.push_back(std::to_string(done) + "/" + std::to_string(total));
            // After the first card the old content must still be under the lesson's name: the new
            // sound may not go into that file while it is incomplete.
            if (done == 1) {
                EXPECT_EQ(dir.read("lesson.wav"), "old");
            }
        },
        cancelled, realCalls()));
    // Progress counts cards, not sides, and comes in rising order although two threads are asked
    // for.
    EXPECT_EQ(seen, (std::vector<std::string>{"1/3", "2/3", "3/3"}));
    EXPECT_NE(dir.read("lesson.wav"), "old");
}

TEST_F(TempDirTest, CancelLeavesTheOldFileAndNoTemporary)
{
    const std::string path = dir.write("lesson.ogg", "old");
    ToneVoice tone;
    std::atomic<bool> cancelled = false;
    // The flag is raised from the progress call after the first card, so the cancel comes in the
    // middle of the writing. A cancelled lesson is reported by false, not by an exception.
    EXPECT_FALSE(writeLesson(
        sndfileLibrary(), path, threeCards(), tone.voice(), 2,
        [&](int done, int) { cancelled = done >= 1; }, cancelled, realCalls()));
    EXPECT_EQ(test::namesIn(dir.path()), std::vector<std::string>{"lesson.ogg"});
    EXPECT_EQ(dir.read("lesson.ogg"), "old");
}

// Turns a failure into its message in the default language, with FILE for the path so that the
// expected texts don't depend on the temporary folder. Exceptions of other types pass through and
// fail the test.
std::string failureOf(const std::function<void()>& action)
{
    try {
        action();
    } catch (const LessonFailure& failure) {
        return lessonMessage(failure, "FILE", Language{});
    }
    return "no failure";
}

struct BadInputRow {
    const char* name;
    const char* path; // in the test's folder
    int cards;
    const char* message;
};

// The kinds of file offered follow the text for an unknown extension, so rows give only the
// beginning of the message. In folder_is_a_file the path goes through list.txt, which the test
// writes as a plain file.
const BadInputRow kBadInputRows[] = {
    {"no_entries", "lesson.ogg", 0, "No lesson written to FILE: the list has no words"},
    {"unknown_extension", "lesson.aiff", 3,
     "No lesson written to FILE: unknown kind of sound file; the name may end in "},
    {"no_extension", "lesson", 3,
     "No lesson written to FILE: unknown kind of sound file; the name may end in "},
    {"missing_folder", "gone/lesson.ogg", 3,
     "No lesson written to FILE: No such file or directory"},
    {"folder_is_a_file", "list.txt/lesson.ogg", 3, "No lesson written to FILE: Not a directory"},
};

class LessonBadInput : public test::TempDirTableTest<BadInputRow> {};

TEST_P(LessonBadInput, SaysWhyAndWritesNothing)
{
    const BadInputRow& row = GetParam();
    dir.write("list.txt", ";\na;b\n");
    LessonRequest request = threeCards();
    request.cards.resize(std::size_t(row.cards));
    const ToneVoice tone;
    const std::string message =
        failureOf([&] { write(dir.file(row.path), request, tone.voice()); });
    EXPECT_TRUE(message.starts_with(row.message)) << message;
    EXPECT_EQ(test::namesIn(dir.path()), std::vector<std::string>{"list.txt"});
    EXPECT_EQ(*tone.said, 0) << "the voice spoke for a lesson that could not be written";
}

INSTANTIATE_TEST_SUITE_P(Table, LessonBadInput, ::testing::ValuesIn(kBadInputRows), test::rowName);

TEST(LessonExtensions, NameEveryKindOffered)
{
    EXPECT_TRUE(lessonExtensions(sndfileLibrary()).starts_with(".ogg, .opus, .flac, .wav"))
        << lessonExtensions(sndfileLibrary());
    EXPECT_EQ(lessonFileTypes(sndfileLibrary()).front().name, "Ogg Vorbis");
    // The extension is compared without regard to case, and only after a dot: a file named just
    // ogg has none.
    EXPECT_EQ(lessonFileType(sndfileLibrary(), "/x/Lesson.OGG")->extension, "ogg");
    EXPECT_FALSE(lessonFileType(sndfileLibrary(), "/x/ogg"));
}

TEST_F(TempDirTest, AVoiceThatFailsLeavesNothing)
{
    const ToneVoice tone;
    // The lambda holds its own copy of say, so it doesn't depend on the temporary voice it came
    // from. The word x is the answer of the second card, so the failure has good sounds before and
    // after it.
    Voice failing{ToneVoice::kRate,
                  [say = tone.voice().say](const Utterance& utterance, const Cancelled& cancelled) {
                      if (utterance.text == "x")
                          throw LessonFailure(Text::LessonVoiceFailed, {"x", "no voice"});
                      return say(utterance, cancelled);
                  }};
    const std::string message =
        failureOf([&] { write(dir.file("lesson.flac"), threeCards(), failing, 4); });
    EXPECT_EQ(message, "No lesson written to FILE: espeak-ng could not say \"x\" (no voice)");
    EXPECT_TRUE(test::namesIn(dir.path()).empty());
}

// A call of the save failing, on a file system with nameless temporary files or without:
// the system's cause in the message, and nothing left beside the lesson's name.
struct FailingCallRow {
    const char* name;
    // Whether the save can use a file without a name, which gets its name by a link at the end;
    // otherwise a file under a temporary name is renamed.
    bool unnamedFiles;
    // The call that fails, its place among the calls of that kind counted from 0, and the errno it
    // gives.
    std::optional<test::PlannedCalls::Failure> failure;
    const char* message; // empty: written
};

// The first two rows fail nowhere and show that both ways work. EACCES for the nameless file has
// to end the save: only that call is planned to fail, so falling back to a temporary name would
// have written the lesson.
const FailingCallRow kFailingCallRows[] = {
    {"written_nameless", true, std::nullopt, ""},
    {"written_under_a_temporary_name", false, std::nullopt, ""},
    {"folder_refuses_a_new_file",
     true,
     {{test::Call::OpenUnnamed, 0, EACCES}},
     "No lesson written to FILE: Permission denied"},
    {"first_write",
     true,
     {{test::Call::Write, 0, EIO}},
     "No lesson written to FILE: Input/output error"},
    {"a_later_write",
     false,
     {{test::Call::Write, 5, ENOSPC}},
     "No lesson written to FILE: No space left on device"},
    {"fsync",
     false,
     {{test::Call::Fsync, 0, EIO}},
     "No lesson written to FILE: Input/output error"},
    {"naming_the_nameless_file",
     true,
     {{test::Call::Link, 0, EDQUOT}},
     "No lesson written to FILE: Disk quota exceeded"},
    {"rename",
     false,
     {{test::Call::Rename, 0, EXDEV}},
     "No lesson written to FILE: Invalid cross-device link"},
};

class LessonFailingCall : public test::TempDirTableTest<FailingCallRow> {};

TEST_P(LessonFailingCall, NamesTheCauseAndLeavesNothing)
{
    const FailingCallRow& row = GetParam();
    test::PlannedCalls calls;
    calls.unnamedFiles = row.unnamedFiles;
    calls.failure = row.failure;
    const ToneVoice tone;
    std::atomic<bool> cancelled = false;
    const std::string message = failureOf([&] {
        writeLesson(
            sndfileLibrary(), dir.file("lesson.ogg"), threeCards(), tone.voice(), 2,
            [](int, int) {}, cancelled, calls);
    });
    EXPECT_EQ(message, *row.message ? row.message : "no failure");
    EXPECT_EQ(test::namesIn(dir.path()),
              *row.message ? std::vector<std::string>{} : std::vector<std::string>{"lesson.ogg"});
}

INSTANTIATE_TEST_SUITE_P(Table, LessonFailingCall, ::testing::ValuesIn(kFailingCallRows),
                         test::rowName);

TEST_F(TempDirTest, AFullDiskSaysSoAndLeavesNothing)
{
    const std::string disk = dir.file("disk");
    std::filesystem::create_directory(disk);
    const ToneVoice tone;
    // The first function mounts a disk of 64 KiB, the second gives the report. The lesson has
    // 54400 samples, so at two bytes each it needs 108800 bytes, more than the 65536 there are.
    const auto report = test::reportWithPrivateMounts(
        [&] { return ::mount("tmpfs", disk.c_str(), "tmpfs", 0, "size=64k") == 0; },
        [&] {
            const std::string message =
                failureOf([&] { write(disk + "/lesson.wav", threeCards(), tone.voice()); });
            std::string names;
            for (const std::string& name : test::namesIn(disk))
                names += " " + name;
            return message + "\n" + names;
        });
    if (!report)
        GTEST_SKIP() << "no right to mount here (needs root with CAP_SYS_ADMIN)";
    EXPECT_EQ(*report, "No lesson written to FILE: No space left on device\n");
}

// ---------------------------------------------------------------------------------------------
// The command line, on the tone voice: what it says on standard error and its exit status.

struct CommandRow {
    const char* name;
    const char* list; // the list's lines after the separator's, or nullptr for no file
    const char* out;
    const char* pace;
    int status;
    const char* said;           // with LIST and OUT for the paths
    bool memoryRunsOut = false; // the voice finds no memory for its sound
};

const CommandRow kCommandRows[] = {
    {"written", "dog;Hund\ncat;Katze\n", "lesson.flac", "1", 0, ""},
    {"no_entries", "\n", "lesson.ogg", "", 1,
     "nivordo: No lesson written to OUT: the list has no words.\n"},
    {"no_list", nullptr, "lesson.ogg", "", 1,
     "nivordo: No lesson written to OUT: the list LIST cannot be read (No such file or "
     "directory).\n"},
    {"missing_folder", "dog;Hund\n", "gone/lesson.ogg", "", 1,
     "nivordo: No lesson written to OUT: No such file or directory.\n"},
    {"bad_pace", "dog;Hund\n", "lesson.ogg", "9", 2,
     "nivordo: --pace takes seconds from 1 to 5, not \"9\".\n"},
    {"out_of_memory", "dog;Hund\n", "lesson.ogg", "", 1,
     "nivordo: No lesson written to OUT: Out of memory.\n", true},
};

class AudioCommandTable : public test::TempDirTableTest<CommandRow> {};

TEST_P(AudioCommandTable, StatusAndMessage)
{
    const CommandRow& row = GetParam();
    const std::string list = dir.file("words.txt");
    // The separator line is put in front, so the list of no_entries, a line break alone, is a
    // readable file without words, unlike the missing file of no_list.
    if (row.list)
        dir.write("words.txt", std::string(";\n") + row.list);
    const std::string out = dir.file(row.out);
    std::FILE* err = std::tmpfile();
    ASSERT_NE(err, nullptr);
    Voice voice = ToneVoice().voice();
    if (row.memoryRunsOut)
        voice.say = [](const Utterance&, const Cancelled&) -> Samples { throw std::bad_alloc(); };
    const int status = runAudioCommand({list, out, row.pace, false}, Language{}, sndfileLibrary(),
                                       voice, err, realCalls());
    // The stream was just written, and C asks for a repositioning before the same stream is read.
    std::rewind(err);
    std::string said;
    for (int c; (c = std::fgetc(err)) != EOF;)
        said += char(c);
    std::fclose(err);
    EXPECT_EQ(status, row.status);
    std::string expected = row.said;
    // The search minds case, so LIST is not mistaken for the word list in the same message; a mark
    // that is absent changes nothing.
    for (const auto& [mark, path] : {std::pair{"LIST", list}, std::pair{"OUT", out}})
        if (const size_t at = expected.find(mark); at != std::string::npos)
            expected.replace(at, std::string(mark).size(), path);
    EXPECT_EQ(said, expected);
    EXPECT_EQ(dir.has(row.out), row.status == 0);
}

INSTANTIATE_TEST_SUITE_P(Table, AudioCommandTable, ::testing::ValuesIn(kCommandRows),
                         test::rowName);

// ---------------------------------------------------------------------------------------------
// The voices.

TEST(SpokenAhead, GivesEveryUtteranceInOrderAndItsFailureInItsTurn)
{
    const ToneVoice tone;
    Voice voice{ToneVoice::kRate,
                [say = tone.voice().say](const Utterance& utterance, const Cancelled& cancelled) {
                    if (utterance.text == "bad")
                        throw LessonFailure(Text::LessonVoiceFailed, {"bad", "why"});
                    return say(utterance, cancelled);
                }};
    std::vector<Utterance> utterances;
    // The lengths run from 1 to 6 and then 0, so neighbours differ and a sound given out of turn
    // shows by its length; the empty ones are silent.
    for (int i = 1; i <= 40; ++i)
        utterances.push_back({std::string(std::size_t(i % 7), 'a'), "en"});
    utterances.push_back({"bad", "en"});
    SpokenAhead spoken(voice, utterances, 6, 3, kNever);
    for (int i = 1; i <= 40; ++i)
        ASSERT_EQ(std::int64_t(spoken.takeNext().size()), tone.lengthOf(utterances[i - 1].text))
            << "utterance " << i;
    // The bad one is the 41st: its exception must not come out before the 40 sounds ahead of it
    // are taken, even if the voice failed earlier.
    EXPECT_THROW(spoken.takeNext(), LessonFailure);
}

// A voice that says several at once is asked for them a batch at a time, and still gives each
// sound in its turn; a batch that fails fails in its turn, after the sounds before it.
TEST(SpokenAhead, TakesBatchesFromAVoiceThatSaysSeveralAtOnce)
{
    const ToneVoice tone;
    auto batches = std::make_shared<std::atomic<int>>(0);
    Voice voice{ToneVoice::kRate, tone.voice().say,
                [say = tone.voice().say, batches](const std::vector<Utterance>& utterances,
                                                  const Cancelled& cancelled) {
                    ++*batches;
                    std::vector<Samples> sounds;
                    for (const Utterance& utterance : utterances) {
                        // The exception ends the whole batch, so the good sounds made in it are
                        // lost as well.
                        if (utterance.text == "bad")
                            throw LessonFailure(Text::LessonVoiceFailed, {"bad", "why"});
                        sounds.push_back(say(utterance, cancelled));
                    }
                    return sounds;
                }};
    std::vector<Utterance> utterances;
    for (int i = 0; i < 40; ++i)
        utterances.push_back({std::string(std::size_t(i % 5), 'a'), "en"});
    utterances.push_back({"bad", "en"});
    SpokenAhead spoken(voice, utterances, 3, 64, kNever);
    // Only batches without the bad one give sounds. If kUtterancesAtOnce were 16, the loop would
    // take 40 - 8 = 32 sounds, and the next call would fail for the batch holding the indexes 32
    // to 40.
    for (std::size_t i = 0; i < 40 - 40 % kUtterancesAtOnce; ++i)
        ASSERT_EQ(std::int64_t(spoken.takeNext().size()), tone.lengthOf(utterances[i].text))
            << "utterance " << i;
    EXPECT_THROW(spoken.takeNext(), LessonFailure) << "the last batch holds the bad one";
    // A division rounded up: with 16 at once, 41 utterances give (41 + 15) / 16 = 3 batches.
    EXPECT_EQ(*batches, int((utterances.size() + kUtterancesAtOnce - 1) / kUtterancesAtOnce));
}

TEST(EspeakVoice, AMissingProgramNamesThePackage)
{
    const Voice voice = espeakVoice(sndfileLibrary(), "nivordo-no-such-program");
    const std::string message = failureOf([&] { voice.say({"Hund", "de"}, kNever); });
    EXPECT_EQ(
        message,
        "No lesson written to FILE: the voices need espeak-ng; install the package espeak-ng");
    EXPECT_TRUE(voice.say({"", "de"}, kNever).empty())
        << "an empty side is silent, without the program";
}

// A stand-in for espeak-ng: a script of `body` in `dir`.
std::string standInEspeak(const TempDir& dir, const std::string& body)
{
    // The system needs the #! line to start a text as a program, and the mode set next lets the
    // owner run it. The file counts among the names in the folder.
    const std::string program = dir.write("espeak-ng", "#!/bin/sh\n" + body + "\n");
    ::chmod(program.c_str(), 0700);
    return program;
}

struct RunEndRow {
    const char* name;
    const char* script;
    const char* why; // in the message's brackets
};

// Of two lines on standard error only the first is told. With nothing said there, the exit status
// stands in the brackets, or the name of the signal: the shell of the last row kills itself
// through its own number $$.
const RunEndRow kRunEndRows[] = {
    {"its_own_words", "echo 'no voice for zz' >&2; echo more >&2; exit 1", "no voice for zz"},
    {"an_exit_status", "exit 3", "3"},
    {"a_signal", "kill -TERM $$", "Terminated"},
};

class EspeakRunEnd : public test::TempDirTableTest<RunEndRow> {};

// A run that ends badly tells why: espeak-ng's first line, else how the run ended.
TEST_P(EspeakRunEnd, NamesWhy)
{
    const Voice voice = espeakVoice(sndfileLibrary(), standInEspeak(dir, GetParam().script));
    EXPECT_EQ(failureOf([&] {
                  voice.say({"Hund", "de"}, kNever);
              }),
              std::string("No lesson written to FILE: espeak-ng could not say \"Hund\" (") +
                  GetParam().why + ")");
}

INSTANTIATE_TEST_SUITE_P(Table, EspeakRunEnd, ::testing::ValuesIn(kRunEndRows), test::rowName);

// A cancel kills the run that is saying, however long it would take: the lesson ends, with
// nothing left of it. The stand-in tells its process through a FIFO once it runs, then never
// ends by itself.
TEST_F(TempDirTest, CancelKillsTheVoiceThatIsSaying)
{
    const std::string started = dir.file("started");
    ASSERT_EQ(::mkfifo(started.c_str(), 0600), 0);
    // exec keeps the process number, so the number written is also that of the sleep; without it
    // the sleep would be a child of the shell and could outlive a kill of the shell.
    const Voice voice = espeakVoice(
        sndfileLibrary(), standInEspeak(dir, "echo $$ > '" + started + "'; exec sleep 3600"));
    std::atomic<bool> cancelled = false;
    // A thread of its own is asked for, as a deferred call would not start before get(), and
    // reading the FIFO would wait for ever.
    auto written = std::async(std::launch::async, [&] {
        return writeLesson(
            sndfileLibrary(), dir.file("lesson.ogg"), threeCards(), voice, 1, [](int, int) {},
            cancelled, realCalls());
    });
    pid_t running = 0;
    std::ifstream(started) >> running;
    // kill() takes 0 as the caller's own process group, so the check below means something only
    // for a positive number.
    ASSERT_GT(running, 0);
    cancelled = true;
    // A store alone doesn't wake a thread waiting on the atomic, so this call has to follow it.
    cancelled.notify_all();
    EXPECT_FALSE(written.get());
    // Signal 0 sends nothing and only looks for the process. ESRCH means it is gone and its end
    // collected, since a process not yet waited for is still found.
    EXPECT_EQ(::kill(running, 0), -1) << "the voice still runs";
    EXPECT_EQ(errno, ESRCH);
    EXPECT_EQ(test::namesIn(dir.path()), (std::vector<std::string>{"espeak-ng", "started"}));
}

TEST(EspeakVoice, SaysAWordThatLooksLikeAnOption)
{
    if (::access("/usr/bin/espeak-ng", X_OK) != 0)
        GTEST_SKIP() << "espeak-ng is not installed (scripts/install-deps --test)";
    const Voice voice = espeakVoice(sndfileLibrary());
    EXPECT_EQ(voice.sampleRate, 22050);
    // -v is an option of espeak-ng itself, so the word has to reach it as text. 2205 samples are a
    // tenth of a second at 22050.
    const Samples word = voice.say({"-v", "de"}, kNever);
    EXPECT_GT(word.size(), 2205u) << "not even 0.1 s of sound";
    const std::string message = failureOf([&] { voice.say({"Hund", "zz-no-language"}, kNever); });
    EXPECT_TRUE(message.starts_with("No lesson written to FILE: espeak-ng could not say \"Hund\""))
        << message;
}

// Many at once, parted at the pauses between them: each as long as said alone in its own
// language, within a few samples, and not as in the other; an empty side is silent. Each
// English word comes after a German one, where espeak-ng's own change of voice would keep
// the German.
TEST(EspeakVoice, SaysManyAtOnceEachInItsLanguage)
{
    if (::access("/usr/bin/espeak-ng", X_OK) != 0)
        GTEST_SKIP() << "espeak-ng is not installed (scripts/install-deps --test)";
    const Voice voice = espeakVoice(sndfileLibrary());
    // The & and the angle brackets have a meaning in markup; these words must come out as they do
    // when said alone.
    const std::vector<Utterance> utterances{{"house", "en"},    {"das Haus & der Garten", "de"},
                                            {"", "de"},         {"<tree>", "en"},
                                            {"der Baum", "de"}, {"tree", "en"}};
    const std::vector<Samples> together = voice.sayAll(utterances, kNever);
    ASSERT_EQ(together.size(), utterances.size());
    EXPECT_TRUE(together[2].empty());
    for (const std::size_t i : {0u, 1u, 3u, 4u, 5u}) {
        const Utterance& said = utterances[i];
        const auto length = double(together[i].size());
        const auto own = double(voice.say(said, kNever).size());
        const auto other =
            double(voice.say({said.text, said.language == "en" ? "de" : "en"}, kNever).size());
        // For a word of 10000 samples, up to 100 off its own length passes, and the other
        // language's length must be more than 300 away. A word said in the wrong language would
        // have about that other length and fail.
        EXPECT_NEAR(length, own, own * 0.01) << said.text << " in " << said.language;
        EXPECT_GT(std::abs(length - other), 0.03 * own) << said.text << " as in the other language";
        EXPECT_NE(together[i].front(), 0) << "starts with its first audible sample";
    }
}

} // namespace
} // namespace nivordo
