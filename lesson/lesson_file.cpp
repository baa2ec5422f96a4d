// SPDX-FileCopyrightText: The Nivordo developers
// SPDX-License-Identifier: MIT
#include "lesson/lesson_file.h"

#include "lesson/lesson_failure.h"
#include "platform/runtime/file_save.h"
#include "platform/runtime/system_calls.h"
#include "platform/runtime/user_folders.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <climits>
#include <filesystem>
#include <fstream>
#include <sys/stat.h>
#include <unistd.h>

namespace nivordo {

namespace {

using platform::detail::FileDescriptor;

std::string lowerCase(std::string text)
{
    std::ranges::transform(text, text.begin(),
                           [](unsigned char c) { return c >= 'A' && c <= 'Z' ? c + 32 : c; });
    return text;
}

// What `work` of the sound library gives; its failure as a lesson not written.
template <typename Work> auto notWrittenOnFailure(const Work& work)
{
    try {
        return work();
    } catch (const SoundError& error) {
        if (error.systemError())
            throw LessonFailure::ofErrno(error.systemError());
        throw LessonFailure(Text::LessonNotWritten, {error.what()});
    }
}

// The new file's bytes through the calls of a save.
class SavedBytes final : public SoundBytes {
public:
    SavedBytes(const platform::SaveCalls& calls, int fd) : calls_(calls), fd_(fd) {}

    ssize_t read(void* into, size_t count, off_t offset) const override
    {
        return calls_.read(fd_, into, count, offset);
    }
    ssize_t write(const void* from, size_t count, off_t offset) const override
    {
        return calls_.write(fd_, from, count, offset);
    }
    off_t length() const override
    {
        struct stat st {};
        return ::fstat(fd_, &st) == 0 ? st.st_size : -1;
    }

private:
    const platform::SaveCalls& calls_;
    int fd_;
};

void writeSilence(SoundFile& sound, std::int64_t count)
{
    static const std::array<std::int16_t, 4096> silence{};
    for (; count > 0; count -= std::int64_t(silence.size()))
        sound.write(silence.data(), std::min<std::int64_t>(count, silence.size()));
}

// The process's file mode mask, read without changing it: umask() would change it for every
// thread at once.
mode_t processUmask()
{
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);)
        if (line.starts_with("Umask:"))
            return mode_t(std::stoul(line.substr(6), nullptr, 8));
    return 022;
}

// The new file beside the lesson's name: nameless where the system allows, and named only
// once whole; removed on every way out but the end.
class NewFile {
public:
    NewFile(const std::string& path, const platform::SaveCalls& calls)
        : calls_(calls), path_(path), folder_(platform::parentFolder(path)),
          pattern_(folder_ + "/" +
                   platform::temporaryName(std::filesystem::path(path).filename().string(),
                                           ::getpid(), NAME_MAX))
    {
        fd_.reset(platform::detail::openNewFile(calls_, folder_, pattern_, temp_));
        if (!fd_.valid())
            throw LessonFailure::ofErrno(errno);
    }
    ~NewFile()
    {
        if (!temp_.empty())
            calls_.remove(temp_.c_str());
    }
    NewFile(const NewFile&) = delete;
    NewFile& operator=(const NewFile&) = delete;

    int fd() const { return fd_.get(); }

    /// Puts the whole file in place under the lesson's name.
    void keep()
    {
        if (calls_.fsync(fd_.get()) != 0)
            throw LessonFailure::ofErrno(errno);
        if (temp_.empty() &&
            (temp_ = platform::detail::linkUnderFreeName(calls_, fd_.get(), pattern_)).empty())
            throw LessonFailure::ofErrno(errno);
        // Readable as any new file of the user's: the temporary one was private.
        calls_.changeMode(fd_.get(), 0666 & ~processUmask());
        if (calls_.rename(temp_.c_str(), path_.c_str()) != 0)
            throw LessonFailure::ofErrno(errno);
        temp_.clear();
        calls_.syncFolder(folder_.c_str());
        // What a killed lesson left under a temporary name, where the system gave no nameless one.
        platform::removeStaleTemporaries(path_);
    }

private:
    const platform::SaveCalls& calls_;
    std::string path_;
    std::string folder_;
    std::string pattern_;
    std::string temp_; // the temporary's name, while it has one
    FileDescriptor fd_;
};

std::vector<Utterance> utterancesOf(const std::vector<LessonCard>& cards)
{
    std::vector<Utterance> utterances;
    utterances.reserve(cards.size() * 2);
    for (const LessonCard& card : cards)
        utterances.insert(utterances.end(), {card.question, card.answer});
    return utterances;
}

} // namespace

std::vector<LessonFileType> lessonFileTypes(const SoundLibrary& sounds)
{
    return sounds.writableTypes();
}

std::optional<LessonFileType> lessonFileType(const SoundLibrary& sounds, const std::string& path)
{
    const std::string extension = lowerCase(std::filesystem::path(path).extension().string());
    for (const LessonFileType& type : sounds.writableTypes())
        if (extension == "." + type.extension)
            return type;
    return std::nullopt;
}

std::string lessonExtensions(const SoundLibrary& sounds)
{
    std::string extensions;
    for (const LessonFileType& type : sounds.writableTypes())
        extensions += (extensions.empty() ? "." : ", .") + type.extension;
    return extensions;
}

bool writeLesson(const SoundLibrary& sounds, const std::string& path, const LessonRequest& request,
                 const Voice& voice, unsigned threads, const LessonProgress& progress,
                 const std::atomic<bool>& cancelled, const platform::SaveCalls& calls)
{
    if (request.cards.empty())
        throw LessonFailure(Text::LessonNoWords);
    const std::optional<LessonFileType> type = lessonFileType(sounds, path);
    if (!type)
        throw LessonFailure(Text::LessonUnknownType, {lessonExtensions(sounds)});
    const int rate = type->sampleRate ? type->sampleRate : voice.sampleRate;
    const std::int64_t interval = samplesOf(request.intervalMs, rate);
    const std::int64_t pause = samplesOf(kPauseAfterLongWordMs, rate);

    NewFile file(path, calls);
    const SavedBytes bytes(calls, file.fd());
    const std::unique_ptr<SoundFile> sound =
        notWrittenOnFailure([&] { return sounds.create(bytes, *type, rate, request.title); });
    // Enough said ahead to keep every thread busy while the encoder takes one at a time.
    SpokenAhead spoken(voice, utterancesOf(request.cards), threads, 8 * std::max(threads, 1u),
                       cancelled);
    const int total = int(request.cards.size());
    for (int done = 0; done < total; ++done) {
        for (int side = 0; side < 2; ++side) {
            std::optional<Samples> next;
            try {
                next = spoken.takeNext();
            } catch (...) {
                // A cancelled voice ends with whatever it throws.
                if (!cancelled)
                    throw;
            }
            if (cancelled)
                return false;
            notWrittenOnFailure([&] {
                const Samples said = sounds.resampled(*std::move(next), voice.sampleRate, rate);
                const auto length = std::int64_t(said.size());
                sound->write(said.data(), length);
                writeSilence(*sound, stretchLength(length, interval, pause) - length);
            });
        }
        if (cancelled)
            return false;
        progress(done + 1, total);
    }
    notWrittenOnFailure([&] { sound->close(); });
    file.keep();
    return true;
}

} // namespace nivordo
