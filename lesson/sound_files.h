// SPDX-FileCopyrightText: The Nivordo developers
// SPDX-License-Identifier: MIT
#pragma once

#include "lesson/sound_library.h"

namespace nivordo {

/// libsndfile's and libsamplerate's sound: the module's own, and the tests', which link its code.
const SoundLibrary& sndfileLibrary();

} // namespace nivordo
