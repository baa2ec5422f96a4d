// SPDX-FileCopyrightText: The Nivordo developers
// SPDX-License-Identifier: MIT
#pragma once

#include "lesson/lesson_plan.h"
#include "lesson/sound_library.h"
#include "lesson/voice.h"
#include "platform/runtime/system_calls.h"

#include <atomic>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace nivordo {

/// The kinds `sounds` can write, Ogg Vorbis first: MP3 only where it has it.
std::vector<LessonFileType> lessonFileTypes(const SoundLibrary& sounds);

/// The kind that `path`'s extension names, in any case; nothing for another extension.
std::optional<LessonFileType> lessonFileType(const SoundLibrary& sounds, const std::string& path);

/// "ogg, opus, flac, wav, mp3": the extensions a lesson may have, for a message.
std::string lessonExtensions(const SoundLibrary& sounds);

/// How far the writing is: cards written of all.
using LessonProgress = std::function<void(int done, int total)>;

/// Writes the lesson through `sounds` to `path` in the kind its extension names, its voices
/// said on `threads` threads at once. The file appears only when whole: written under a
/// temporary name in the same folder and renamed, through `calls`. `progress` is told after
/// every card. Returns false when `cancelled` was set before the end, soon after it is, also
/// while a voice is saying a word; then, as after a failure, nothing is left at `path` nor
/// beside it. Throws LessonFailure. `calls` are used on this thread while others may use them
/// too: they must keep no state of their own, as the real ones keep none.
bool writeLesson(const SoundLibrary& sounds, const std::string& path, const LessonRequest& request,
                 const Voice& voice, unsigned threads, const LessonProgress& progress,
                 const std::atomic<bool>& cancelled, const platform::SaveCalls& calls);

} // namespace nivordo
