// SPDX-FileCopyrightText: The Nivordo developers
// SPDX-License-Identifier: MIT
#include "lesson/voice.h"

#include "lesson/lesson_failure.h"
#include "platform/runtime/system_calls.h"

#include <sndfile.h>

#include <array>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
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

// Both of a child's outputs to their ends, whichever it writes first.
Output readBoth(int out, int err)
{
    Output output;
    std::array<pollfd, 2> ends{{{out, POLLIN, 0}, {err, POLLIN, 0}}};
    std::array<std::string*, 2> into{&output.out, &output.err};
    std::array<char, 65536> buffer{};
    int open = 2;
    while (open > 0) {
        if (::poll(ends.data(), ends.size(), -1) < 0) {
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

// A WAV file held in memory, read through libsndfile as if from disk.
struct MemoryFile {
    const std::string& bytes;
    sf_count_t at = 0;
};

SF_VIRTUAL_IO memoryIo()
{
    SF_VIRTUAL_IO io{};
    io.get_filelen = [](void* file) {
        return sf_count_t(static_cast<MemoryFile*>(file)->bytes.size());
    };
    io.seek = [](sf_count_t offset, int whence, void* data) {
        auto* file = static_cast<MemoryFile*>(data);
        const sf_count_t base = whence == SEEK_SET   ? 0
                                : whence == SEEK_CUR ? file->at
                                                     : sf_count_t(file->bytes.size());
        file->at = std::clamp<sf_count_t>(base + offset, 0, sf_count_t(file->bytes.size()));
        return file->at;
    };
    io.read = [](void* into, sf_count_t count, void* data) {
        auto* file = static_cast<MemoryFile*>(data);
        const sf_count_t got = std::min(count, sf_count_t(file->bytes.size()) - file->at);
        std::memcpy(into, file->bytes.data() + file->at, std::size_t(got));
        file->at += got;
        return got;
    };
    io.tell = [](void* data) { return static_cast<MemoryFile*>(data)->at; };
    return io;
}

// espeak-ng's WAV, whose header gives no real length: every sample up to the end.
Samples samplesOfWav(const std::string& wav, const Utterance& utterance)
{
    MemoryFile file{wav};
    SF_VIRTUAL_IO io = memoryIo();
    SF_INFO info{};
    SNDFILE* sound = sf_open_virtual(&io, SFM_READ, &info, &file);
    if (!sound || info.channels != 1 || info.samplerate != kEspeakRate) {
        if (sound)
            sf_close(sound);
        throw LessonFailure(Text::LessonVoiceFailed, {utterance.text, "no sound"});
    }
    Samples samples;
    std::array<std::int16_t, 8192> block{};
    while (const sf_count_t got = sf_read_short(sound, block.data(), block.size()))
        samples.insert(samples.end(), block.begin(), block.begin() + got);
    sf_close(sound);
    return samples;
}

Samples sayWithEspeak(const std::string& program, const Utterance& utterance)
{
    if (utterance.text.empty())
        return {};
    Pipe out = makePipe();
    Pipe err = makePipe();
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out.write.get(), STDOUT_FILENO);
    posix_spawn_file_actions_adddup2(&actions, err.write.get(), STDERR_FILENO);
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    // An argument list, never a shell: the text is the user's and may hold anything.
    std::vector<std::string> arguments{program, "--stdout"};
    if (!utterance.language.empty())
        arguments.insert(arguments.end(), {"-v", utterance.language});
    arguments.insert(arguments.end(), {"--", utterance.text});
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
    const Output output = readBoth(out.read.get(), err.read.get());
    const int status = waitFor(child);
    if (status == -1 || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        std::string why = output.err.substr(0, output.err.find('\n'));
        throw LessonFailure(
            Text::LessonVoiceFailed,
            {utterance.text, why.empty() ? "status " + std::to_string(status) : why});
    }
    return samplesOfWav(output.out, utterance);
}

} // namespace

Voice espeakVoice(std::string program)
{
    return {kEspeakRate, [program = std::move(program)](const Utterance& utterance) {
                return sayWithEspeak(program, utterance);
            }};
}

SpokenAhead::SpokenAhead(const Voice& voice, std::vector<Utterance> utterances, unsigned threads,
                         std::size_t ahead)
    : voice_(voice), utterances_(std::move(utterances)), ahead_(std::max<std::size_t>(ahead, 1))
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

void SpokenAhead::sayInTurn()
{
    std::unique_lock lock(mutex_);
    for (;;) {
        changed_.wait(lock, [this] {
            return stopping_ || nextToSay_ >= utterances_.size() ||
                   nextToSay_ < nextToTake_ + ahead_;
        });
        if (stopping_ || nextToSay_ >= utterances_.size())
            return;
        const std::size_t index = nextToSay_++;
        lock.unlock();
        std::variant<Samples, std::exception_ptr> sound;
        try {
            sound = voice_.say(utterances_[index]);
        } catch (...) {
            sound = std::current_exception();
        }
        lock.lock();
        said_.emplace(index, std::move(sound));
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
