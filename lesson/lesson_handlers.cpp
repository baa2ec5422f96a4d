// SPDX-FileCopyrightText: The Nivordo developers
// SPDX-License-Identifier: MIT
// File, Save as audio...: the list written as an audio lesson while the window goes on.
#include "app/unit1.h"
#include "lesson/lesson_failure.h"
#include "lesson/lesson_file.h"
#include "lesson/lesson_plan.h"
#include "lesson/lesson_progress.h"
#include "platform/window/access_keys.h"
#include "platform/window/dialogs.h"
#include "platform/window/open_dialog.h"

#include <QFile>
#include <QFileInfo>

#include <filesystem>
#include <thread>
#include <utility>

namespace nivordo {

namespace {

QStringList lessonFilters(const SoundLibrary& sounds)
{
    QStringList filters;
    for (const LessonFileType& type : lessonFileTypes(sounds))
        filters << QStringLiteral("%1 (*.%2)")
                       .arg(QString::fromStdString(type.name),
                            QString::fromStdString(type.extension));
    return filters;
}

// The list's name with the first kind's extension, beside the list.
QString proposedName(const SoundLibrary& sounds, const std::string& listPath)
{
    if (listPath.empty())
        return {};
    std::filesystem::path lesson(listPath);
    lesson.replace_extension(lessonFileTypes(sounds).front().extension);
    return decodedPath(lesson.string());
}

// One core for the window, the rest for the voices.
unsigned voiceThreads()
{
    return std::max(std::thread::hardware_concurrency(), 2u) - 1;
}

} // namespace

void TForm1::SaveAudio1Click()
{
    if (LessonWork) {
        LessonWork->window()->raise();
        LessonWork->window()->activateWindow();
        return;
    }
    if (!haveLessonSound())
        return;
    const SoundLibrary& sounds = *lessonSounds_;
    const std::optional<QString> chosen =
        dialogs_.chooseSaveFile({titleOf(text(Text::SaveAudio)), lessonFilters(sounds),
                                 proposedName(sounds, words_.listPath())});
    if (!chosen)
        return;
    const std::string path = QFile::encodeName(*chosen).toStdString();
    // As the drill says them: its languages, its way round.
    LessonRequest lesson = lessonOf(words_, listLanguages(), reverse->Tag != 0,
                                    paceStep(TrackBar1->value()).milliseconds, draw_);
    const int total = int(lesson.cards.size());
    LessonWork = new BackgroundWork(
        this, titleOf(text(Text::SaveAudio)), total,
        [this](int done, int total, std::chrono::nanoseconds elapsed) {
            return QString::fromStdString(
                progressText(language_, done, total, timeLeft(elapsed, done, total)));
        },
        // The window's calls, used on the lesson's thread too: the real ones keep no state.
        [&sounds, path, lesson = std::move(lesson), voice = *lessonVoice_,
         &calls = saveCalls_](const BackgroundWork::Reporter& reporter) {
            return writeLesson(sounds, path, lesson, voice, voiceThreads(), reporter.progress,
                               reporter.cancelled, calls);
        },
        [this, path](bool completed, std::exception_ptr failure) {
            lessonEnded(path, completed, failure);
        });
}

void TForm1::lessonEnded(const std::string& path, bool completed, std::exception_ptr failure)
{
    LessonWork->deleteLater();
    LessonWork = nullptr;
    try {
        if (failure)
            std::rethrow_exception(failure);
        say(completed ? text(Text::LessonWritten).arg(shownPath(path))
                      : text(Text::LessonCancelled));
    } catch (const LessonFailure& error) {
        dialogs_.reportError(
            withFullStop(QString::fromStdString(lessonMessage(error, path, language_))));
    } catch (const std::exception& error) {
        dialogs_.reportError(errorMessage(error));
    }
}

void TForm1::cancelLesson()
{
    // Its voices see the cancel at once, so the wait is short.
    delete std::exchange(LessonWork, nullptr);
}

} // namespace nivordo
