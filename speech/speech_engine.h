// SPDX-FileCopyrightText: The Nivordo developers
// SPDX-License-Identifier: MIT
#pragma once

#include "speech/speaker.h"

#include <string>

namespace nivordo {

/// The engine module's file name, beside the program.
inline constexpr const char* kSpeechModule = "nivordo-speech.so";

/// Makes the speakers of the engine module in `programFolder` (Qt's TextToSpeech on
/// speech-dispatcher), loading the module when the first is made: until then no speech library
/// is in the process and no service is started. Where the module or Qt's speech library cannot
/// be loaded, each speaker is one whose engine is missing.
SpeakerFactory engineSpeakers(std::string programFolder);

} // namespace nivordo
