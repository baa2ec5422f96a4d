// SPDX-FileCopyrightText: The Nivordo developers
// SPDX-License-Identifier: MIT
#pragma once

// The one seam between the lesson and the sound libraries (libsndfile, libsamplerate and their
// codecs): the program's is the module nivordo-sound.so beside it, loaded when a lesson is
// first written (lesson/sound_module.h), so that a plain start maps none of them.

#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string>
#include <sys/types.h>
#include <vector>

namespace nivordo {

/// Mono 16-bit samples.
using Samples = std::vector<std::int16_t>;

/// A kind of sound file that a lesson can be written as.
struct LessonFileType {
    std::string extension;   // without the dot
    std::string name;        // as a save dialog offers it
    int format = 0;          // libsndfile's major format and encoding
    int sampleRate = 0;      // the one the format must have; 0 for the voice's own
    double compression = -1; // libsndfile's compression level, 0 to 1; -1 for its default
};

/// What the sound libraries could not do: their own words, or the system's error number where
/// a write of the file failed.
class SoundError : public std::runtime_error {
public:
    explicit SoundError(const std::string& words, int systemError = 0)
        : std::runtime_error(words), systemError_(systemError)
    {}
    int systemError() const { return systemError_; }

private:
    int systemError_;
};

/// Where a sound file's bytes go, as the lesson's writer gives them: its module sees no more of
/// the program than this.
class SoundBytes {
public:
    virtual ~SoundBytes() = default;
    /// pread(2) and pwrite(2) of the file.
    virtual ssize_t read(void* into, size_t count, off_t offset) const = 0;
    virtual ssize_t write(const void* from, size_t count, off_t offset) const = 0;
    /// The file's length, -1 when it cannot be known.
    virtual off_t length() const = 0;
};

/// A sound file open for writing. Throws SoundError.
class SoundFile {
public:
    virtual ~SoundFile() = default;
    virtual void write(const std::int16_t* samples, std::int64_t count) = 0;
    /// Ends the stream: the last of it is written here.
    virtual void close() = 0;
};

/// Reading and writing sound. Throws SoundError.
class SoundLibrary {
public:
    virtual ~SoundLibrary() = default;
    /// The kinds the installed libsndfile can write, Ogg Vorbis first: MP3 only where it has it.
    virtual std::vector<LessonFileType> writableTypes() const = 0;
    /// A new sound file written to `bytes`, which outlive it; every failed write is seen with
    /// the system's cause.
    virtual std::unique_ptr<SoundFile> create(const SoundBytes& bytes, const LessonFileType& type,
                                              int sampleRate, const std::string& title) const = 0;
    /// `samples` at `from` Hz changed to `to` Hz.
    virtual Samples resampled(Samples samples, int from, int to) const = 0;
    /// The samples of a mono WAV file at `sampleRate` held in `wav`: every one up to its end,
    /// whatever its header says of its length.
    virtual Samples wavSamples(const std::string& wav, int sampleRate) const = 0;
};

} // namespace nivordo
