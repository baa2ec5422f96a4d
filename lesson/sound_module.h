// SPDX-FileCopyrightText: The Nivordo developers
// SPDX-License-Identifier: MIT
#pragma once

#include "lesson/sound_library.h"

#include <string>

namespace nivordo {

/// The sound module's file name, beside the program.
inline constexpr const char* kSoundModule = "nivordo-sound.so";

/// The sound library of a module, or why it could not be loaded.
struct SoundModule {
    const SoundLibrary* library = nullptr;
    std::string failure; // the loader's words, when there is no library
};

/// Loads the sound module in `programFolder` (libsndfile and libsamplerate come with it), which
/// stays loaded: until a lesson is first written, none of the sound libraries is in the process.
SoundModule loadSoundModule(const std::string& programFolder);

} // namespace nivordo
