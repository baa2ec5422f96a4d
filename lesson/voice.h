// SPDX-FileCopyrightText: The Nivordo developers
// SPDX-License-Identifier: MIT
#pragma once

#include "lesson/lesson_plan.h"

#include <condition_variable>
#include <cstdint>
#include <exception>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <variant>
#include <vector>

namespace nivordo {

/// Mono 16-bit samples.
using Samples = std::vector<std::int16_t>;

/// What says a lesson's words: each utterance as sound at one sample rate. `say` may run on
/// several threads at once; it throws LessonFailure when it cannot speak.
struct Voice {
    int sampleRate = 0;
    std::function<Samples(const Utterance&)> say;
};

/// espeak-ng's voices: each utterance said by a run of `program` (found on the PATH), as a
/// separate program, since its library's licence is not ours.
Voice espeakVoice(std::string program = "espeak-ng");

/// Says `utterances` on `threads` threads at once, at most `ahead` of them before the one who
/// takes them in order, so that a long lesson never holds all of its sound.
class SpokenAhead {
public:
    SpokenAhead(const Voice& voice, std::vector<Utterance> utterances, unsigned threads,
                std::size_t ahead);
    /// Stops the threads after the utterances they are saying.
    ~SpokenAhead();
    SpokenAhead(const SpokenAhead&) = delete;
    SpokenAhead& operator=(const SpokenAhead&) = delete;

    /// The sound of the next utterance, once it is said; the voice's failure is thrown here.
    Samples takeNext();

private:
    void sayInTurn();

    const Voice& voice_;
    const std::vector<Utterance> utterances_;
    const std::size_t ahead_;
    std::mutex mutex_;
    std::condition_variable changed_;
    std::size_t nextToSay_ = 0;
    std::size_t nextToTake_ = 0;
    bool stopping_ = false;
    std::map<std::size_t, std::variant<Samples, std::exception_ptr>> said_;
    std::vector<std::thread> threads_;
};

} // namespace nivordo
