// SPDX-FileCopyrightText: The Nivordo developers
// SPDX-License-Identifier: MIT
#include "lesson/lesson_file.h"

#include "lesson/lesson_failure.h"
#include "platform/runtime/file_save.h"
#include "platform/runtime/system_calls.h"
#include "platform/runtime/user_folders.h"

#include <samplerate.h>
#include <sndfile.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <climits>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sys/stat.h>
#include <unistd.h>

namespace nivordo {

namespace {

using platform::detail::FileDescriptor;

bool canWrite(int format, int sampleRate)
{
    SF_INFO info{};
    info.format = format;
    info.channels = 1;
    info.samplerate = sampleRate;
    return sf_format_check(&info) == SF_TRUE;
}

std::string lowerCase(std::string text)
{
    std::ranges::transform(text, text.begin(),
                           [](unsigned char c) { return c >= 'A' && c <= 'Z' ? c + 32 : c; });
    return text;
}

// The lesson's file as libsndfile writes it, through the calls of a save, so that every failed
// write is seen with its cause: libsndfile forgets some of an Ogg stream's.
class SoundFileOutput {
public:
    SoundFileOutput(const platform::SaveCalls& calls, int fd) : calls_(calls), fd_(fd) {}

    SF_VIRTUAL_IO io()
    {
        SF_VIRTUAL_IO io{};
        io.get_filelen = [](void* data) { return self(data).length(); };
        io.seek = [](sf_count_t offset, int whence, void* data) {
            SoundFileOutput& file = self(data);
            const sf_count_t base = whence == SEEK_SET   ? 0
                                    : whence == SEEK_CUR ? file.at_
                                                         : file.length();
            return file.at_ = std::max<sf_count_t>(base + offset, 0);
        };
        io.read = [](void* into, sf_count_t count, void* data) {
            SoundFileOutput& file = self(data);
            const ssize_t got =
                file.calls_.read(file.fd_, into, std::size_t(count), off_t(file.at_));
            file.at_ += std::max<ssize_t>(got, 0);
            return sf_count_t(std::max<ssize_t>(got, 0));
        };
        io.write = [](const void* from, sf_count_t count, void* data) {
            return self(data).write(static_cast<const char*>(from), count);
        };
        io.tell = [](void* data) { return self(data).at_; };
        return io;
    }

    /// The first write's failure, 0 when none failed.
    int error() const { return error_; }

private:
    static SoundFileOutput& self(void* data) { return *static_cast<SoundFileOutput*>(data); }

    sf_count_t length() const
    {
        struct stat st {};
        return ::fstat(fd_, &st) == 0 ? sf_count_t(st.st_size) : sf_count_t(-1);
    }

    sf_count_t write(const char* from, sf_count_t count)
    {
        sf_count_t done = 0;
        while (done < count && !error_) {
            const ssize_t wrote =
                calls_.write(fd_, from + done, std::size_t(count - done), off_t(at_ + done));
            if (wrote > 0)
                done += wrote;
            else if (wrote == 0)
                error_ = ENOSPC;
            else if (errno != EINTR)
                error_ = errno;
        }
        at_ += done;
        return done;
    }

    const platform::SaveCalls& calls_;
    int fd_;
    sf_count_t at_ = 0;
    int error_ = 0;
};

// The open sound file, closed however the writing ends.
class SoundFile {
public:
    SoundFile(const platform::SaveCalls& calls, int fd, const LessonFileType& type, int sampleRate,
              const std::string& title)
        : output_(calls, fd)
    {
        SF_INFO info{};
        info.format = type.format;
        info.channels = 1;
        info.samplerate = sampleRate;
        SF_VIRTUAL_IO io = output_.io();
        sound_ = sf_open_virtual(&io, SFM_WRITE, &info, &output_);
        if (!sound_)
            throw LessonFailure(Text::LessonNotWritten, {sf_strerror(nullptr)});
        if (type.compression >= 0) {
            double level = type.compression;
            sf_command(sound_, SFC_SET_COMPRESSION_LEVEL, &level, sizeof level);
        }
        // Before the first sample: Ogg writes its tags at the start.
        sf_set_string(sound_, SF_STR_TITLE, title.c_str());
        sf_set_string(sound_, SF_STR_ARTIST, "Nivordo");
    }
    ~SoundFile()
    {
        if (sound_)
            sf_close(sound_);
    }
    SoundFile(const SoundFile&) = delete;
    SoundFile& operator=(const SoundFile&) = delete;

    void write(const std::int16_t* samples, std::int64_t count)
    {
        if (count > 0 && sf_write_short(sound_, samples, count) != count)
            fail();
        failOnError();
    }

    void writeSilence(std::int64_t count)
    {
        static const std::array<std::int16_t, 4096> silence{};
        for (; count > 0; count -= std::int64_t(silence.size()))
            write(silence.data(), std::min<std::int64_t>(count, silence.size()));
    }

    /// Ends the stream: the last of it is written here.
    void close()
    {
        const int closed = sf_close(std::exchange(sound_, nullptr));
        failOnError();
        if (closed != 0)
            throw LessonFailure(Text::LessonNotWritten, {sf_error_number(closed)});
    }

private:
    void failOnError() const
    {
        if (output_.error())
            throw LessonFailure::ofErrno(output_.error());
    }
    [[noreturn]] void fail() const
    {
        failOnError();
        throw LessonFailure(Text::LessonNotWritten, {sf_strerror(sound_)});
    }

    SoundFileOutput output_;
    SNDFILE* sound_ = nullptr;
};

// The voice's sound at the file's rate.
Samples resampled(Samples samples, int from, int to)
{
    if (from == to || samples.empty())
        return samples;
    std::vector<float> in(samples.size());
    src_short_to_float_array(samples.data(), in.data(), int(samples.size()));
    const double ratio = double(to) / from;
    std::vector<float> out(std::size_t(double(samples.size()) * ratio) + 16);
    SRC_DATA data{};
    data.data_in = in.data();
    data.input_frames = long(in.size());
    data.data_out = out.data();
    data.output_frames = long(out.size());
    data.src_ratio = ratio;
    if (const int error = src_simple(&data, SRC_SINC_FASTEST, 1))
        throw LessonFailure(Text::LessonNotWritten, {src_strerror(error)});
    Samples result(std::size_t(data.output_frames_gen));
    src_float_to_short_array(out.data(), result.data(), int(result.size()));
    return result;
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

const std::vector<LessonFileType>& lessonFileTypes()
{
    static const std::vector<LessonFileType> types = [] {
        const std::vector<LessonFileType> all = {
            // Vorbis's own default quality, 3 of 10, as oggenc and sox write it: libsndfile's
            // 4 costs a third more time for speech that needs no more.
            {"ogg", "Ogg Vorbis", SF_FORMAT_OGG | SF_FORMAT_VORBIS, 0, 0.7},
            // Opus knows only a few rates; espeak-ng's 22050 Hz is not one of them.
            {"opus", "Ogg Opus", SF_FORMAT_OGG | SF_FORMAT_OPUS, 24000},
            {"flac", "FLAC", SF_FORMAT_FLAC | SF_FORMAT_PCM_16, 0},
            {"wav", "WAV", SF_FORMAT_WAV | SF_FORMAT_PCM_16, 0},
            {"mp3", "MP3", SF_FORMAT_MPEG | SF_FORMAT_MPEG_LAYER_III, 0},
        };
        std::vector<LessonFileType> writable;
        std::ranges::copy_if(all, std::back_inserter(writable), [](const LessonFileType& type) {
            return canWrite(type.format, type.sampleRate ? type.sampleRate : 22050);
        });
        return writable;
    }();
    return types;
}

std::optional<LessonFileType> lessonFileType(const std::string& path)
{
    const std::string extension = lowerCase(std::filesystem::path(path).extension().string());
    for (const LessonFileType& type : lessonFileTypes())
        if (extension == "." + type.extension)
            return type;
    return std::nullopt;
}

std::string lessonExtensions()
{
    std::string extensions;
    for (const LessonFileType& type : lessonFileTypes())
        extensions += (extensions.empty() ? "." : ", .") + type.extension;
    return extensions;
}

bool writeLesson(const std::string& path, const LessonRequest& request, const Voice& voice,
                 unsigned threads, const LessonProgress& progress,
                 const std::atomic<bool>& cancelled, const platform::SaveCalls& calls)
{
    if (request.cards.empty())
        throw LessonFailure(Text::LessonNoWords);
    const std::optional<LessonFileType> type = lessonFileType(path);
    if (!type)
        throw LessonFailure(Text::LessonUnknownType, {lessonExtensions()});
    const int rate = type->sampleRate ? type->sampleRate : voice.sampleRate;
    const std::int64_t interval = samplesOf(request.intervalMs, rate);
    const std::int64_t pause = samplesOf(kPauseAfterLongWordMs, rate);

    NewFile file(path, calls);
    SoundFile sound(calls, file.fd(), *type, rate, request.title);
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
            const Samples said = resampled(*std::move(next), voice.sampleRate, rate);
            const auto length = std::int64_t(said.size());
            sound.write(said.data(), length);
            sound.writeSilence(stretchLength(length, interval, pause) - length);
        }
        if (cancelled)
            return false;
        progress(done + 1, total);
    }
    sound.close();
    file.keep();
    return true;
}

} // namespace nivordo
