// SPDX-FileCopyrightText: The Nivordo developers
// SPDX-License-Identifier: MIT
#pragma once

#include "lesson/lesson_plan.h"
#include "lesson/sound_library.h"

#include <atomic>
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

/// Set when the lesson is cancelled; who sets it also wakes its waiters (notify_all), so that
/// a voice may wait on it.
using Cancelled = std::atomic<bool>;

/// What says a lesson's words: each utterance as sound at one sample rate. `say` and
/// `sayAll` may run on several threads at once; they throw LessonFailure when they cannot
/// speak. Once `cancelled` is set they end soon, whatever they give or throw then.
struct Voice {
    int sampleRate = 0;
    std::function<Samples(const Utterance&, const Cancelled& cancelled)> say;
    /// Several utterances at once, their sounds in their order, where the voice does that
    /// faster than one by one; empty for a voice that does not.
    std::function<std::vector<Samples>(const std::vector<Utterance>&, const Cancelled& cancelled)>
        sayAll = {};
};

/// espeak-ng's voices, said by `program` (found on the PATH) run as a separate program, since
/// its library's licence is not ours, its sound read through `library`, which outlives the voice;
/// a cancel kills the runs under way. Each sound runs from its first audible sample to its last.
/// sayAll() says those of one language in one run, apart by long pauses, and falls back to one
/// run each where those do not part them.
Voice espeakVoice(const SoundLibrary& library, std::string program = "espeak-ng");

/// The utterances a thread of SpokenAhead takes at once from a voice with sayAll(): one run of
/// espeak-ng costs about as much as saying a few words, and a lesson's two languages take one
/// run each.
inline constexpr std::size_t kUtterancesAtOnce = 32;

/// Says `utterances` on `threads` threads at once, at most `ahead` of them before the one who
/// takes them in order, so that a long lesson never holds all of its sound. The voice is told
/// `cancelled`.
class SpokenAhead {
public:
    SpokenAhead(const Voice& voice, std::vector<Utterance> utterances, unsigned threads,
                std::size_t ahead, const Cancelled& cancelled);
    /// Stops the threads after the utterances they are saying.
    ~SpokenAhead();
    SpokenAhead(const SpokenAhead&) = delete;
    SpokenAhead& operator=(const SpokenAhead&) = delete;

    /// The sound of the next utterance, once it is said; the voice's failure is thrown here.
    Samples takeNext();

private:
    void sayInTurn();
    /// The sounds of utterances `first` to `end` - 1, or the failure of the voice.
    std::vector<std::variant<Samples, std::exception_ptr>> sayRange(std::size_t first,
                                                                    std::size_t end) const;

    const Voice& voice_;
    const Cancelled& cancelled_;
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
