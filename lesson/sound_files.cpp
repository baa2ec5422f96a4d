// SPDX-FileCopyrightText: The Nivordo developers
// SPDX-License-Identifier: MIT
// The module nivordo-sound.so: all that the lesson asks of libsndfile and libsamplerate.
#include "lesson/sound_files.h"

#include <samplerate.h>
#include <sndfile.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>
#include <iterator>
#include <utility>

namespace nivordo {

namespace {

// Writes, resamples and reads mono 16-bit sound for the lesson, all behind one shared SoundLibrary
// object. Samples being written go to libsndfile, which encodes them and hands the bytes to
// callbacks that pass them on to the caller's SoundBytes. The callbacks keep the first system
// error, which is looked at after every write and at the close, ahead of libsndfile's own verdict.
// This check asks libsndfile about a format and rate without opening a file.
bool canWrite(int format, int sampleRate)
{
    SF_INFO info{};
    info.format = format;
    info.channels = 1;
    info.samplerate = sampleRate;
    return sf_format_check(&info) == SF_TRUE;
}

// The lesson's file as libsndfile writes it, through the bytes the writer gives, so that every
// failed write is seen with its cause: libsndfile forgets some of an Ogg stream's.
class SoundFileOutput {
public:
    explicit SoundFileOutput(const SoundBytes& bytes) : bytes_(bytes) {}

    // libsndfile takes plain functions and one untyped pointer, so the lambdas capture nothing and
    // find their object through `self`. That object must stay at its address while the sound file
    // is open.
    SF_VIRTUAL_IO io()
    {
        SF_VIRTUAL_IO io{};
        io.get_filelen = [](void* data) { return self(data).length(); };
        io.seek = [](sf_count_t offset, int whence, void* data) {
            SoundFileOutput& file = self(data);
            const sf_count_t base = whence == SEEK_SET   ? 0
                                    : whence == SEEK_CUR ? file.at_
                                                         : file.length();
            // A position before the start becomes 0: from 100, a step of -150 gives 0 and not -50.
            // One past the end is kept, since pwrite can write there.
            return file.at_ = std::max<sf_count_t>(base + offset, 0);
        };
        io.read = [](void* into, sf_count_t count, void* data) {
            SoundFileOutput& file = self(data);
            const ssize_t got = file.bytes_.read(into, std::size_t(count), off_t(file.at_));
            // A failed read counts as 0 bytes and leaves the position alone, so -1 never moves it
            // backwards.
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

    sf_count_t length() const { return sf_count_t(bytes_.length()); }

    sf_count_t write(const char* from, sf_count_t count)
    {
        sf_count_t done = 0;
        // Goes on after a partial write: if 1000 of 4096 bytes are taken, the next call offers
        // 3096 at `at_` + 1000. An interrupted call is repeated. Once an error is kept, later
        // calls write nothing, so the first cause stays.
        while (done < count && !error_) {
            const ssize_t wrote =
                bytes_.write(from + done, std::size_t(count - done), off_t(at_ + done));
            if (wrote > 0)
                done += wrote;
            else if (wrote == 0)
                error_ = ENOSPC;
            else if (errno != EINTR)
                error_ = errno;
        }
        // Only the bytes really written move the position, and the short count tells libsndfile
        // that the write failed.
        at_ += done;
        return done;
    }

    const SoundBytes& bytes_;
    sf_count_t at_ = 0;
    int error_ = 0;
};

// The open sound file, closed however the writing ends.
class SndfileFile final : public SoundFile {
public:
    SndfileFile(const SoundBytes& bytes, const LessonFileType& type, int sampleRate,
                const std::string& title)
        : output_(bytes)
    {
        SF_INFO info{};
        info.format = type.format;
        info.channels = 1;
        info.samplerate = sampleRate;
        SF_VIRTUAL_IO io = output_.io();
        sound_ = sf_open_virtual(&io, SFM_WRITE, &info, &output_);
        // Without a handle, the reason is asked for with a null one. The destructor does not run
        // after this throw, and there is nothing open to close.
        if (!sound_)
            throw SoundError(sf_strerror(nullptr));
        // A level below 0 leaves the codec its default. For Vorbis, libsndfile takes 1 minus the
        // level as the quality, so 0.7 gives 0.3.
        if (type.compression >= 0) {
            double level = type.compression;
            sf_command(sound_, SFC_SET_COMPRESSION_LEVEL, &level, sizeof level);
        }
        // Before the first sample: Ogg writes its tags at the start.
        sf_set_string(sound_, SF_STR_TITLE, title.c_str());
        sf_set_string(sound_, SF_STR_ARTIST, "Nivordo");
    }
    ~SndfileFile() override
    {
        // Still open here only when the writing ended without close(). The result is dropped,
        // since a destructor must not throw.
        if (sound_)
            sf_close(sound_);
    }
    SndfileFile(const SndfileFile&) = delete;
    SndfileFile& operator=(const SndfileFile&) = delete;

    void write(const std::int16_t* samples, std::int64_t count) override
    {
        if (count > 0 && sf_write_short(sound_, samples, count) != count)
            fail();
        // Asked even when libsndfile took every sample, because it may report success although a
        // callback failed.
        failOnError();
    }

    void close() override
    {
        // The handle is given up before anything can throw, so the destructor never closes it
        // twice. Closing writes the last bytes through the callbacks, so their error can be known
        // only afterwards.
        const int closed = sf_close(std::exchange(sound_, nullptr));
        failOnError();
        if (closed != 0)
            throw SoundError(sf_error_number(closed));
    }

private:
    void failOnError() const
    {
        if (output_.error())
            throw SoundError(std::strerror(output_.error()), output_.error());
    }
    [[noreturn]] void fail() const
    {
        failOnError();
        throw SoundError(sf_strerror(sound_));
    }

    SoundFileOutput output_;
    SNDFILE* sound_ = nullptr;
};

// A WAV file held in memory, read through libsndfile as if from disk.
struct MemoryFile {
    // Only a reference: the string must outlive the reading.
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
        // Held between 0 and the size, so the bytes left, which the read callback works out from
        // it, are never negative.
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

class Sndfile final : public SoundLibrary {
public:
    std::vector<LessonFileType> writableTypes() const override
    {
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
        // A type with rate 0 takes the voice's rate, not known here, so it is tried at 22050 Hz;
        // Opus is tried at its own 24000.
        std::ranges::copy_if(all, std::back_inserter(writable), [](const LessonFileType& type) {
            return canWrite(type.format, type.sampleRate ? type.sampleRate : 22050);
        });
        return writable;
    }

    std::unique_ptr<SoundFile> create(const SoundBytes& bytes, const LessonFileType& type,
                                      int sampleRate, const std::string& title) const override
    {
        return std::make_unique<SndfileFile>(bytes, type, sampleRate, title);
    }

    Samples resampled(Samples samples, int from, int to) const override
    {
        if (from == to || samples.empty())
            return samples;
        std::vector<float> in(samples.size());
        src_short_to_float_array(samples.data(), in.data(), int(samples.size()));
        const double ratio = double(to) / from;
        // Room for the expected length and 16 samples to spare for rounding: a second at 22050 Hz
        // changed to 24000 needs about 24000, and gets 16 more.
        std::vector<float> out(std::size_t(double(samples.size()) * ratio) + 16);
        SRC_DATA data{};
        data.data_in = in.data();
        data.input_frames = long(in.size());
        data.data_out = out.data();
        data.output_frames = long(out.size());
        data.src_ratio = ratio;
        if (const int error = src_simple(&data, SRC_SINC_FASTEST, 1))
            throw SoundError(src_strerror(error));
        // The converter says how many samples it made; the rest of `out` is unused room and must
        // not be heard.
        Samples result(std::size_t(data.output_frames_gen));
        src_float_to_short_array(out.data(), result.data(), int(result.size()));
        return result;
    }

    Samples wavSamples(const std::string& wav, int sampleRate) const override
    {
        MemoryFile file{wav};
        SF_VIRTUAL_IO io = memoryIo();
        SF_INFO info{};
        SNDFILE* sound = sf_open_virtual(&io, SFM_READ, &info, &file);
        // libsndfile's own words for what it could not read, as a system's are given.
        if (!sound)
            throw SoundError(sf_strerror(nullptr));
        // Another layout is refused and not converted; a stereo file at 44100 Hz gives the message
        // "2 × 44100 Hz". The handle has no owner here, so it is closed before the throw.
        if (info.channels != 1 || info.samplerate != sampleRate) {
            sf_close(sound);
            throw SoundError(std::to_string(info.channels) + " × " +
                             std::to_string(info.samplerate) + " Hz");
        }
        Samples samples;
        std::array<std::int16_t, 8192> block{};
        // Reads until a block comes back empty, adding only the `got` samples, as the last block
        // is seldom full.
        while (const sf_count_t got = sf_read_short(sound, block.data(), block.size()))
            samples.insert(samples.end(), block.begin(), block.begin() + got);
        sf_close(sound);
        return samples;
    }
};

} // namespace

const SoundLibrary& sndfileLibrary()
{
    // Made on the first call and shared from then on; callers must not delete it.
    static const Sndfile library;
    return library;
}

} // namespace nivordo

// What the program looks up when it loads the module.
extern "C" __attribute__((visibility("default"))) const nivordo::SoundLibrary* nivordoSoundLibrary()
{
    // C linkage keeps the name unmangled, so that it can be looked up as plain text.
    return &nivordo::sndfileLibrary();
}
