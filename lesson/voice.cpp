// SPDX-FileCopyrightText: The Nivordo developers
// SPDX-License-Identifier: MIT
#include "lesson/voice.h"

#include "lesson/lesson_failure.h"
#include "platform/runtime/system_calls.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <iterator>
#include <optional>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace nivordo {

namespace {

using platform::detail::FileDescriptor;

constexpr int kEspeakRate = 22050; // espeak-ng's one sample rate

struct Pipe {
    FileDescriptor read;
    FileDescriptor write;
};

// Close-on-exec, so that a run started on another thread meanwhile does not keep its end open.
Pipe makePipe()
{
    std::array<int, 2> ends{};
    if (::pipe2(ends.data(), O_CLOEXEC) != 0)
        throw LessonFailure::ofErrno(errno);
    return {FileDescriptor(ends[0]), FileDescriptor(ends[1])};
}

struct Output {
    std::string out;
    std::string err;
};

// What a run of espeak-ng throws when the lesson was cancelled under it: no failure of the
// voice, so no run each follows.
struct RunCancelled : std::exception {};

// How often a run that says nothing yet looks whether the lesson was cancelled.
constexpr int kCancelLookMs = 50;

// Both of a child's outputs to their ends, whichever it writes first; nothing once `cancelled`
// is set.
std::optional<Output> readBoth(int out, int err, const Cancelled& cancelled)
{
    Output output;
    std::array<pollfd, 2> ends{{{out, POLLIN, 0}, {err, POLLIN, 0}}};
    std::array<std::string*, 2> into{&output.out, &output.err};
    std::array<char, 65536> buffer{};
    int open = 2;
    while (open > 0) {
        if (cancelled)
            return std::nullopt;
        if (::poll(ends.data(), ends.size(), kCancelLookMs) < 0) {
            if (errno == EINTR)
                continue;
            throw LessonFailure::ofErrno(errno);
        }
        for (std::size_t i = 0; i < ends.size(); ++i) {
            if (ends[i].fd < 0 || !ends[i].revents)
                continue;
            const ssize_t got = ::read(ends[i].fd, buffer.data(), buffer.size());
            if (got > 0) {
                into[i]->append(buffer.data(), std::size_t(got));
            } else if (got == 0 || errno != EINTR) {
                ends[i].fd = -1;
                --open;
            }
        }
    }
    return output;
}

int waitFor(pid_t child)
{
    int status = 0;
    while (::waitpid(child, &status, 0) < 0)
        if (errno != EINTR)
            return -1;
    return status;
}

// Why a run that did not end well ended: the signal that killed it, or its exit status.
std::string whyEnded(int status)
{
    if (status != -1 && WIFSIGNALED(status))
        if (const char* signal = ::sigdescr_np(WTERMSIG(status)))
            return signal;
    return std::to_string(WEXITSTATUS(status));
}

// espeak-ng's WAV, whose header gives no real length: every sample up to the end.
Samples samplesOfWav(const SoundLibrary& library, const std::string& wav, const std::string& failed)
{
    try {
        return library.wavSamples(wav, kEspeakRate);
    } catch (const SoundError& error) {
        throw LessonFailure(Text::LessonVoiceFailed, {failed, error.what()});
    }
}

// espeak-ng's output for `arguments` (after the program's name), as samples. `failed` names
// what it was asked to say when it fails. A cancel kills the run.
Samples runEspeak(const SoundLibrary& library, const std::string& program,
                  std::vector<std::string> arguments, const std::string& failed,
                  const Cancelled& cancelled)
{
    if (cancelled)
        throw RunCancelled();
    Pipe out = makePipe();
    Pipe err = makePipe();
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out.write.get(), STDOUT_FILENO);
    posix_spawn_file_actions_adddup2(&actions, err.write.get(), STDERR_FILENO);
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    // An argument list, never a shell: the text is the user's and may hold anything.
    arguments.insert(arguments.begin(), program);
    std::vector<char*> argv;
    for (std::string& argument : arguments)
        argv.push_back(argument.data());
    argv.push_back(nullptr);
    pid_t child = 0;
    const int spawned =
        ::posix_spawnp(&child, program.c_str(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (spawned == ENOENT)
        throw LessonFailure(Text::LessonNoVoices);
    if (spawned != 0)
        throw LessonFailure::ofErrno(spawned);
    out.write.reset(-1);
    err.write.reset(-1);
    const std::optional<Output> output = readBoth(out.read.get(), err.read.get(), cancelled);
    if (!output) {
        ::kill(child, SIGKILL);
        waitFor(child);
        throw RunCancelled();
    }
    const int status = waitFor(child);
    if (status == -1 || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        const std::string why = output->err.substr(0, output->err.find('\n'));
        throw LessonFailure(Text::LessonVoiceFailed,
                            {failed, why.empty() ? whyEnded(status) : why});
    }
    return samplesOfWav(library, output->out, failed);
}

// From the first audible sample to the last: espeak-ng's own silence around a word is left to
// the lesson's timing.
Samples audible(Samples::const_iterator begin, Samples::const_iterator end)
{
    const auto loud = [](std::int16_t sample) { return sample != 0; };
    const auto first = std::find_if(begin, end, loud);
    const auto last =
        std::find_if(std::make_reverse_iterator(end), std::make_reverse_iterator(first), loud)
            .base();
    return Samples(first, last);
}

Samples sayOne(const SoundLibrary& library, const std::string& program, const Utterance& utterance,
               const Cancelled& cancelled)
{
    if (utterance.text.empty())
        return {};
    std::vector<std::string> arguments{"--stdout"};
    if (!utterance.language.empty())
        arguments.insert(arguments.end(), {"-v", utterance.language});
    arguments.insert(arguments.end(), {"--", utterance.text});
    const Samples said =
        runEspeak(library, program, std::move(arguments), utterance.text, cancelled);
    return audible(said.begin(), said.end());
}

// The pause between two utterances said in one run, and the least of it that parts them: no
// word holds a silence as long.
constexpr int kPartingMs = 2000;
constexpr std::int64_t kPartingSamples = samplesOf(1500, kEspeakRate);

std::string escaped(const std::string& text)
{
    std::string out;
    for (const char c : text) {
        switch (c) {
        case '&':
            out += "&amp;";
            break;
        case '<':
            out += "&lt;";
            break;
        case '>':
            out += "&gt;";
            break;
        case '"':
            out += "&quot;";
            break;
        default:
            out += c;
        }
    }
    return out;
}

// The sounds between the pauses of at least kPartingSamples, each audible part.
std::vector<Samples> parted(const Samples& said)
{
    std::vector<Samples> parts;
    auto from = said.begin();
    auto at = said.begin();
    while (at != said.end()) {
        const auto silence = std::find(at, said.end(), 0);
        const auto sound = std::find_if(silence, said.end(), [](std::int16_t s) { return s != 0; });
        if (sound - silence >= kPartingSamples || sound == said.end()) {
            if (Samples part = audible(from, silence); !part.empty())
                parts.push_back(std::move(part));
            from = sound;
        }
        at = sound;
    }
    return parts;
}

// Utterances of one language, `which` of `utterances`, in one run of its voice: espeak-ng's
// own voice changes inside a text do not come back to the first language.
void sayInOneVoice(const SoundLibrary& library, const std::string& program,
                   const std::vector<Utterance>& utterances, const std::vector<std::size_t>& which,
                   std::vector<Samples>& sounds, const Cancelled& cancelled)
{
    std::string ssml = "<speak>";
    for (const std::size_t i : which) {
        if (i != which.front())
            ssml += "<break time=\"" + std::to_string(kPartingMs) + "ms\"/>";
        // A sentence each, said as a run of its own would say it.
        ssml += "<s>" + escaped(utterances[i].text) + "</s>";
    }
    ssml += "</speak>";
    std::vector<std::string> arguments{"-m", "--stdout"};
    if (const std::string& language = utterances[which.front()].language; !language.empty())
        arguments.insert(arguments.end(), {"-v", language});
    arguments.insert(arguments.end(), {"--", ssml});
    std::vector<Samples> parts;
    try {
        parts = parted(runEspeak(library, program, std::move(arguments),
                                 utterances[which.front()].text, cancelled));
    } catch (const LessonFailure& failure) {
        if (failure.text() == Text::LessonNoVoices)
            throw;
        // One run each tells which utterance espeak-ng could not say.
    }
    if (parts.size() != which.size()) {
        for (const std::size_t i : which)
            sounds[i] = sayOne(library, program, utterances[i], cancelled);
        return;
    }
    for (std::size_t k = 0; k < which.size(); ++k)
        sounds[which[k]] = std::move(parts[k]);
}

std::vector<Samples> sayMany(const SoundLibrary& library, const std::string& program,
                             const std::vector<Utterance>& utterances, const Cancelled& cancelled)
{
    // The utterances with something to say, by language, each in its order.
    std::map<std::string, std::vector<std::size_t>> byLanguage;
    for (std::size_t i = 0; i < utterances.size(); ++i)
        if (!utterances[i].text.empty())
            byLanguage[utterances[i].language].push_back(i);
    std::vector<Samples> sounds(utterances.size());
    for (const auto& [language, which] : byLanguage)
        sayInOneVoice(library, program, utterances, which, sounds, cancelled);
    return sounds;
}

} // namespace

Voice espeakVoice(const SoundLibrary& library, std::string program)
{
    return {
        kEspeakRate,
        [&library, program](const Utterance& utterance, const Cancelled& cancelled) {
            return sayOne(library, program, utterance, cancelled);
        },
        [&library, program](const std::vector<Utterance>& utterances, const Cancelled& cancelled) {
            return sayMany(library, program, utterances, cancelled);
        }};
}

SpokenAhead::SpokenAhead(const Voice& voice, std::vector<Utterance> utterances, unsigned threads,
                         std::size_t ahead, const Cancelled& cancelled)
    : voice_(voice), cancelled_(cancelled), utterances_(std::move(utterances)),
      ahead_(std::max<std::size_t>(ahead, 1))
{
    for (unsigned i = 0; i < std::max(threads, 1u); ++i)
        threads_.emplace_back([this] { sayInTurn(); });
}

SpokenAhead::~SpokenAhead()
{
    {
        const std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    changed_.notify_all();
    for (std::thread& thread : threads_)
        thread.join();
}

std::vector<std::variant<Samples, std::exception_ptr>> SpokenAhead::sayRange(std::size_t first,
                                                                             std::size_t end) const
{
    std::vector<std::variant<Samples, std::exception_ptr>> sounds;
    try {
        if (voice_.sayAll) {
            const std::vector<Utterance> these(utterances_.begin() + std::ptrdiff_t(first),
                                               utterances_.begin() + std::ptrdiff_t(end));
            for (Samples& sound : voice_.sayAll(these, cancelled_))
                sounds.emplace_back(std::move(sound));
        } else {
            for (std::size_t i = first; i < end; ++i)
                sounds.emplace_back(voice_.say(utterances_[i], cancelled_));
        }
    } catch (...) {
        // The failure in its turn: one by one after the sounds before it; a batch said at once
        // fails whole, from its first utterance on.
        sounds.emplace_back(std::current_exception());
    }
    if (sounds.empty())
        sounds.emplace_back(Samples());
    sounds.resize(end - first, sounds.back());
    return sounds;
}

void SpokenAhead::sayInTurn()
{
    const std::size_t atOnce = voice_.sayAll ? kUtterancesAtOnce : 1;
    std::unique_lock lock(mutex_);
    for (;;) {
        changed_.wait(lock, [this] {
            return stopping_ || nextToSay_ >= utterances_.size() ||
                   nextToSay_ < nextToTake_ + ahead_;
        });
        if (stopping_ || nextToSay_ >= utterances_.size())
            return;
        const std::size_t first = nextToSay_;
        const std::size_t end = std::min(first + atOnce, utterances_.size());
        nextToSay_ = end;
        lock.unlock();
        auto sounds = sayRange(first, end);
        lock.lock();
        for (std::size_t i = first; i < end; ++i)
            said_.emplace(i, std::move(sounds[i - first]));
        changed_.notify_all();
    }
}

Samples SpokenAhead::takeNext()
{
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [this] { return said_.contains(nextToTake_); });
    auto sound = std::move(said_.extract(nextToTake_).mapped());
    ++nextToTake_;
    lock.unlock();
    changed_.notify_all();
    if (auto* failure = std::get_if<std::exception_ptr>(&sound))
        std::rethrow_exception(*failure);
    return std::get<Samples>(std::move(sound));
}

} // namespace nivordo
