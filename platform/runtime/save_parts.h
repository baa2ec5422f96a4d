// SPDX-FileCopyrightText: The Nivordo developers
// SPDX-License-Identifier: MIT
#pragma once

// What the two ways of saving share: a new copy renamed over the file (file_save.cpp) and an
// update in place (in_place_update.cpp); file_read.cpp reads through readAll() too. Private to
// the platform's core.
#include "platform/runtime/file_save.h"

#include <cerrno>
#include <optional>
#include <string>
#include <string_view>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

namespace nivordo::platform::detail {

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

/// The file that `given` finally names, with every link on the way followed one component at
/// a time under the kernel's protected-symlinks rule. Throws IoError for a link not followed.
std::string resolveLinks(const std::string& given);

/// What a save writes to: the file after the links on its path, and what it was before.
struct Target {
    std::string path;
    std::string folder;
    bool exists = false;
    struct stat st {};

    explicit Target(const std::string& given);

    /// True where a new copy renamed into place would be another file, whatever it holds.
    bool updatedInPlace() const;
    mode_t mode() const;
    std::string fileName() const;
};

/// Writes all of `bytes` at `offset`, however short the writes of the file system are.
void writeAll(const SaveCalls& calls, int fd, std::string_view bytes, off_t offset,
              const std::string& path);

/// The whole content of the open regular file `fd`, which was `size` bytes long when it was
/// looked at; nothing when it is or grows longer than `limit` (at most SIZE_MAX - 1).
std::optional<std::string> readAll(const SaveCalls& calls, int fd, size_t size, size_t limit,
                                   const std::string& path);

/// An unnamed file needs /proc to get its name, which a chroot or a small container may lack.
bool procAvailable();

/// True for the errors of a file system or kernel without unnamed temporary files.
bool unnamedUnsupported(int err);

/// Replaces the last six characters of `pattern` with random letters and digits.
void fillPattern(std::string& pattern);

/// Gives the unnamed file `fd` a free name after `pattern` (ending in six "X"); empty, with
/// errno set, when that fails for another reason than a name in use.
std::string linkUnderFreeName(const SaveCalls& calls, int fd, const std::string& pattern);

/// The file at `path` open read-only while it is still `expected` (the same file, the same
/// bytes); -1 when it is not, or is gone. Throws IoError when it cannot be looked at.
int openIfUnchanged(const SaveCalls& calls, const std::string& path, const ExpectedFile& expected);

/// Writes `bytes` over the file, keeping the file: see replaceFile(). With `expected`, only
/// while the file is still that, looked at once more just before the first byte changes.
Replacement updateInPlace(const SaveCalls& calls, const Target& target, std::string_view bytes,
                          const ExpectedFile* expected);

} // namespace nivordo::platform::detail
