// SPDX-FileCopyrightText: The Nivordo developers
// SPDX-License-Identifier: MIT
#pragma once

#include "lang/captions.h"
#include "lesson/voice.h"
#include "platform/runtime/system_calls.h"

#include <cstdio>
#include <string>

namespace nivordo {

/// `nivordo --audio LIST OUT [--pace SECONDS] [--reverse]`, as the command line gave it.
struct AudioCommand {
    std::string list;
    std::string out;
    std::string pace; // empty: the slider's start
    bool reverse = false;
};

/// The interval for a --pace of seconds from 1 to 5, in milliseconds; nothing for another
/// value. Empty gives the slider's start.
std::optional<int> paceInterval(const std::string& seconds);

/// Writes the lesson of a list without a window, through `sounds` and `calls`: the messages in
/// `language`, on `err`, with a progress line while `err` is a terminal. Returns the exit
/// status: 0 when the lesson was written, 1 when it was not, 2 for a --pace it cannot take.
int runAudioCommand(const AudioCommand& command, const Language& language,
                    const SoundLibrary& sounds, const Voice& voice, std::FILE* err,
                    const platform::SaveCalls& calls);

} // namespace nivordo
