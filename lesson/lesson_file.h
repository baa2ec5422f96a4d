// SPDX-FileCopyrightText: The Nivordo developers
// SPDX-License-Identifier: MIT
#pragma once

#include "lesson/lesson_plan.h"
#include "lesson/voice.h"
#include "platform/runtime/system_calls.h"

#include <atomic>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace nivordo {

/// A kind of sound file that a lesson can be written as.
struct LessonFileType {
    std::string extension;   // without the dot
    std::string name;        // as a save dialog offers it
    int format = 0;          // libsndfile's major format and encoding
    int sampleRate = 0;      // the one the format must have; 0 for the voice's own
    double compression = -1; // libsndfile's compression level, 0 to 1; -1 for its default
};

/// The kinds the installed libsndfile can write, Ogg Vorbis first: MP3 only where it has it.
const std::vector<LessonFileType>& lessonFileTypes();

/// The kind that `path`'s extension names, in any case; nothing for another extension.
std::optional<LessonFileType> lessonFileType(const std::string& path);

/// "ogg, opus, flac, wav, mp3": the extensions a lesson may have, for a message.
std::string lessonExtensions();

/// How far the writing is: cards written of all.
using LessonProgress = std::function<void(int done, int total)>;

/// Writes the lesson to `path` in the kind its extension names, its voices said on `threads`
/// threads at once. The file appears only when whole: written under a temporary name in the
/// same folder and renamed, through `calls`. `progress` is told after every card. Returns
/// false when `cancelled` was set before the end, soon after it is, also while a voice is
/// saying a word; then, as after a failure, nothing is left at `path` nor beside it. Throws
/// LessonFailure. `calls` are used on this thread while others may use them too: they must
/// keep no state of their own, as the real ones keep none.
bool writeLesson(const std::string& path, const LessonRequest& request, const Voice& voice,
                 unsigned threads, const LessonProgress& progress,
                 const std::atomic<bool>& cancelled, const platform::SaveCalls& calls);

} // namespace nivordo
