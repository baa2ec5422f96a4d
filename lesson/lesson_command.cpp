// SPDX-FileCopyrightText: The Nivordo developers
// SPDX-License-Identifier: MIT
#include "lesson/lesson_command.h"

#include "lesson/lesson_failure.h"
#include "lesson/lesson_file.h"
#include "lesson/lesson_progress.h"
#include "platform/runtime/io_error.h"
#include "platform/runtime/text_encoding.h"
#include "speech/speech_state.h"

#include <charconv>
#include <cmath>
#include <new>
#include <thread>
#include <unistd.h>

namespace nivordo {

namespace {

// Writes an audio lesson from the command line and turns the outcome into an exit status.
// runAudioCommand checks the pace before it touches the list, reads the list into a WordStore,
// chooses the languages of its two sides and hands the lesson to writeLesson, which calls back
// after each card. A failing step ends the run with one message through tell, worded by notWritten
// unless the pace or an IoError from the list is the cause.
void tell(std::FILE* err, const std::string& message)
{
    std::fprintf(err, "nivordo: %s.\n", message.c_str());
}

// what() stands in when there is no explanation, so that the brackets of LessonListUnreadable have
// a cause to show.
std::string causeOf(const IoError& error)
{
    return error.explanation().empty() ? error.what() : error.explanation();
}

// Why no lesson was written to `out`, for every failure but the list's own.
std::string notWritten(const std::exception& error, const std::string& out,
                       const Language& language)
{
    // Must come before the general case: the what() of a LessonFailure is its English pattern with
    // the marks still unfilled.
    if (const auto* failure = dynamic_cast<const LessonFailure*>(&error))
        return lessonMessage(*failure, out, language);
    const std::string why = dynamic_cast<const std::bad_alloc*>(&error)
                                ? language.text(Text::OutOfMemory)
                                : std::string(error.what());
    return filledIn(language.text(Text::LessonNotWritten), {platform::shownText(out), why});
}

} // namespace

std::optional<int> paceInterval(const std::string& seconds)
{
    if (seconds.empty())
        return paceStep(kStartPace).milliseconds;
    double value = 0;
    // from_chars ignores the locale, so "2.5" reads the same everywhere. It stops at the first
    // character it cannot use, hence the check of end below, which refuses "2s".
    const auto [end, error] =
        std::from_chars(seconds.data(), seconds.data() + seconds.size(), value);
    // The slider's own range: its slowest step first.
    const double longest = kPaceScale.front().milliseconds / 1000.0;
    const double shortest = kPaceScale.back().milliseconds / 1000.0;
    // from_chars accepts "nan", and comparisons with that are false. The negated range test
    // refuses it, where testing for too small or too large would let it through.
    if (error != std::errc() || end != seconds.data() + seconds.size() ||
        !(value >= shortest && value <= longest))
        return std::nullopt;
    // The product can fall just below a whole number, and a plain cast would then lose a
    // millisecond. Values between the slider's steps are kept: "1.7" gives 1700.
    return int(std::lround(value * 1000));
}

int runAudioCommand(const AudioCommand& command, const Language& language,
                    const SoundLibrary& sounds, const Voice& voice, std::FILE* err,
                    const platform::SaveCalls& calls)
{
    const std::optional<int> interval = paceInterval(command.pace);
    if (!interval) {
        tell(err, filledIn(language.text(Text::PaceRange), command.pace));
        return 2;
    }
    WordStore store;
    try {
        // As Load reads a list: an empty line is no entry.
        store.readDictionary(command.list, true, calls);
    } catch (const IoError& error) {
        tell(err, filledIn(language.text(Text::LessonListUnreadable),
                           {platform::shownText(command.out), platform::shownText(command.list),
                            causeOf(error)}));
        return 1;
    } catch (const std::exception& error) {
        tell(err, notWritten(error, command.out, language));
        return 1;
    }
    const SideLanguages languages =
        lessonLanguages(readSpeechState(speechStatePath(), calls), store, language.LangName);
    // Redirected output gets the messages without carriage returns or escape codes.
    const bool showProgress = ::isatty(::fileno(err)) == 1;
    // True while the progress line lacks its newline, so that an error message can first end that
    // line. writeLesson reports progress from its own loop on this thread, so a plain bool is
    // enough.
    bool lineShown = false;
    const auto started = std::chrono::steady_clock::now();
    // Nothing sets this flag, so writeLesson cannot return false here and its result needs no
    // check.
    const std::atomic<bool> never = false;
    try {
        writeLesson(
            sounds, command.out, lessonOf(store, languages, command.reverse, *interval, WordDraw()),
            voice, std::thread::hardware_concurrency(),
            [&](int done, int total) {
                if (!showProgress)
                    return;
                const auto left = timeLeft(std::chrono::steady_clock::now() - started, done, total);
                // Over the line before, which may have been longer.
                std::fprintf(err, "\r\033[Knivordo: %s",
                             progressText(language, done, total, left).c_str());
                // The last card ends the line at once; if closing or placing the file then fails,
                // the handler adds no second newline.
                lineShown = done < total;
                if (!lineShown)
                    std::fputc('\n', err);
                std::fflush(err);
            },
            never, calls);
    } catch (const std::exception& error) {
        if (lineShown)
            std::fputc('\n', err);
        tell(err, notWritten(error, command.out, language));
        return 1;
    }
    return 0;
}

} // namespace nivordo
