// SPDX-FileCopyrightText: The Nivordo developers
// SPDX-License-Identifier: MIT
#pragma once

// The bottom of the file routines: the system calls that reads and saves make, through one
// seam that a test can make fail, and what every layer above does with them.
#include <cerrno>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <sys/types.h>
#include <unistd.h>
#include <utility>

namespace nivordo::platform {

/// The system calls that the reads and saves of files make, and where an update in place keeps
/// its copy of the update. The program chooses real() once, in its entry, and hands it down to
/// every reader and saver; a test derives from this to make each one fail in turn.
class SaveCalls {
public:
    virtual ~SaveCalls() = default;

    /// An unnamed file in `folder` (O_TMPFILE), or -1 with errno.
    virtual int openUnnamed(const char* folder, mode_t mode) const;
    /// A new file named after `pattern`, whose last six "X" are replaced (mkostemp).
    virtual int openNamed(char* pattern) const;
    /// An existing file, for reading its old content and writing over it in place.
    virtual int openExisting(const char* path) const;
    /// pread(2).
    virtual ssize_t read(int fd, void* buf, size_t count, off_t offset) const;
    /// pwrite(2).
    virtual ssize_t write(int fd, const void* buf, size_t count, off_t offset) const;
    /// Room on the disk for the bytes from `offset` on, without changing the file's size or
    /// content (fallocate with FALLOC_FL_KEEP_SIZE).
    virtual int reserve(int fd, off_t offset, off_t length) const;
    virtual int truncate(int fd, off_t length) const;
    virtual int fsync(int fd) const;
    /// Gives the unnamed file `fd` the name `to`.
    virtual int link(int fd, const char* to) const;
    virtual int close(int fd) const;
    virtual int rename(const char* from, const char* to) const;
    /// Removes a save's own new file that is not to stay (unlink).
    virtual int remove(const char* path) const;
    /// Gives a new copy the target's owner and group (fchown).
    virtual int changeOwner(int fd, uid_t owner, gid_t group) const;
    /// Gives a new copy the target's permission bits (fchmod).
    virtual int changeMode(int fd, mode_t mode) const;
    /// Flushes a rename or a new name in `folder` to disk: the folder opened, fsync'd and
    /// closed.
    virtual int syncFolder(const char* folder) const;
    /// Sets an extended attribute of a new copy (fsetxattr).
    virtual int setAttribute(int fd, const char* name, const void* value, size_t size) const;
    /// Removes one that a new copy got from its folder (fremovexattr).
    virtual int removeAttribute(int fd, const char* name) const;
    /// A last look at the file just before a save replaces it, to compare it with what the
    /// save read (open read-only, without following a link).
    virtual int openToCompare(const char* path) const;
    /// A pending copy `name` of the pending folder open at `folder`, for reading (openat,
    /// without following a link).
    virtual int openPending(int folder, const char* name) const;
    /// Removes a pending copy that is done with (unlinkat).
    virtual int removePending(int folder, const char* name) const;
    /// The folder where an update in place keeps a whole copy of the old and the new content
    /// until the new content is on disk: pendingSavesFolder() of user_folders.
    virtual std::string pendingFolder() const;
    /// How long a save waits for another Nivordo's save of the same file to end, on now()'s
    /// clock, before the user is told.
    virtual std::chrono::milliseconds lockWait() const;
    /// The clock that lockWait() is measured on (steady_clock).
    virtual std::chrono::steady_clock::time_point now() const;

    /// The real calls.
    static const SaveCalls& real();
};

namespace detail {

/// Throws the IoError of `err` for the file at `path`.
[[noreturn]] void fail(const std::string& path, int err = errno);

class FileDescriptor {
public:
    explicit FileDescriptor(int fd = -1) : fd_(fd) {}
    ~FileDescriptor()
    {
        if (fd_ >= 0)
            ::close(fd_);
    }
    FileDescriptor(const FileDescriptor&) = delete;
    FileDescriptor& operator=(const FileDescriptor&) = delete;
    int get() const { return fd_; }
    bool valid() const { return fd_ >= 0; }
    int release() { return std::exchange(fd_, -1); }
    void reset(int fd)
    {
        if (fd_ >= 0)
            ::close(fd_);
        fd_ = fd;
    }

private:
    int fd_;
};

/// readAll()'s limit for a file of any size.
inline constexpr size_t kNoLimit = SIZE_MAX - 1;

/// Writes all of `bytes` at `offset`, however short the writes of the file system are.
void writeAll(const SaveCalls& calls, int fd, std::string_view bytes, off_t offset,
              const std::string& path);

/// The whole content of the open regular file `fd`, which was `size` bytes long when it was
/// looked at; nothing when it is or grows longer than `limit` (at most SIZE_MAX - 1).
std::optional<std::string> readAll(const SaveCalls& calls, int fd, size_t size, size_t limit,
                                   const std::string& path);

/// The end of every pattern that a new file's free name is chosen after: linkUnderFreeName()
/// and openNewFile() fill it in.
inline constexpr char kPatternTail[] = "XXXXXX";

/// Gives the unnamed file `fd` a free name after `pattern` (ending in kPatternTail); empty, with
/// errno set, when that fails for another reason than a name in use.
std::string linkUnderFreeName(const SaveCalls& calls, int fd, const std::string& pattern);

/// A new file in `folder`, for a copy that gets its name only once it is whole: unnamed where
/// the system allows that, so that a kill leaves nothing; else named after `pattern` (ending in
/// kPatternTail), and `name` holds that name. -1 with errno set when it cannot be made.
int openNewFile(const SaveCalls& calls, const std::string& folder, const std::string& pattern,
                std::string& name);

} // namespace detail

} // namespace nivordo::platform
