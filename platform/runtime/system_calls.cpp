// SPDX-FileCopyrightText: The Nivordo developers
// SPDX-License-Identifier: MIT
#include "platform/runtime/system_calls.h"

#include "platform/runtime/io_error.h"
#include "platform/runtime/user_folders.h"

#include <algorithm>
#include <fcntl.h>
#include <random>
#include <sys/stat.h>
#include <sys/xattr.h>

namespace nivordo::platform {

int SaveCalls::openUnnamed(const char* folder, mode_t mode) const
{
    return ::open(folder, O_TMPFILE | O_WRONLY | O_CLOEXEC, mode);
}

int SaveCalls::openNamed(char* pattern) const
{
    return ::mkostemp(pattern, O_CLOEXEC);
}

int SaveCalls::openExisting(const char* path) const
{
    // O_NOFOLLOW: the links were resolved by the rules below and may not be swapped in now.
    return ::open(path, O_RDWR | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
}

ssize_t SaveCalls::read(int fd, void* buf, size_t count, off_t offset) const
{
    return ::pread(fd, buf, count, offset);
}

ssize_t SaveCalls::write(int fd, const void* buf, size_t count, off_t offset) const
{
    return ::pwrite(fd, buf, count, offset);
}

int SaveCalls::reserve(int fd, off_t offset, off_t length) const
{
    return ::fallocate(fd, FALLOC_FL_KEEP_SIZE, offset, length);
}

int SaveCalls::truncate(int fd, off_t length) const
{
    return ::ftruncate(fd, length);
}

int SaveCalls::fsync(int fd) const
{
    return ::fsync(fd);
}

int SaveCalls::link(int fd, const char* to) const
{
    const std::string self = "/proc/self/fd/" + std::to_string(fd);
    return ::linkat(AT_FDCWD, self.c_str(), AT_FDCWD, to, AT_SYMLINK_FOLLOW);
}

int SaveCalls::close(int fd) const
{
    return ::close(fd);
}

int SaveCalls::rename(const char* from, const char* to) const
{
    return ::rename(from, to);
}

int SaveCalls::remove(const char* path) const
{
    return ::unlink(path);
}

int SaveCalls::changeOwner(int fd, uid_t owner, gid_t group) const
{
    return ::fchown(fd, owner, group);
}

int SaveCalls::changeMode(int fd, mode_t mode) const
{
    return ::fchmod(fd, mode);
}

int SaveCalls::syncFolder(const char* folder) const
{
    const detail::FileDescriptor fd(::open(folder, O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    return fd.get() < 0 ? -1 : ::fsync(fd.get());
}

int SaveCalls::setAttribute(int fd, const char* name, const void* value, size_t size) const
{
    return ::fsetxattr(fd, name, value, size, 0);
}

int SaveCalls::removeAttribute(int fd, const char* name) const
{
    return ::fremovexattr(fd, name);
}

int SaveCalls::openToCompare(const char* path) const
{
    return ::open(path, O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
}

int SaveCalls::openPending(int folder, const char* name) const
{
    return ::openat(folder, name, O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
}

int SaveCalls::removePending(int folder, const char* name) const
{
    return ::unlinkat(folder, name, 0);
}

std::string SaveCalls::pendingFolder() const
{
    return pendingSavesFolder();
}

std::chrono::milliseconds SaveCalls::lockWait() const
{
    // A save of the largest list takes well under this; a process that holds the lock
    // longer has hung, and the user is told that nothing was written.
    return std::chrono::seconds(3);
}

std::chrono::steady_clock::time_point SaveCalls::now() const
{
    return std::chrono::steady_clock::now();
}

const SaveCalls& SaveCalls::real()
{
    static const SaveCalls calls;
    return calls;
}

namespace detail {

void fail(const std::string& path, int err)
{
    throw IoError::fromErrno(err, path);
}

namespace {

// An unnamed file needs /proc to get its name, which a chroot or a small container may lack.
bool procAvailable()
{
    static const bool available = ::access("/proc/self/fd", X_OK) == 0;
    return available;
}

// True for the errors of a file system or kernel without unnamed temporary files.
bool unnamedUnsupported(int err)
{
    return err == EOPNOTSUPP || err == EISDIR || err == EINVAL;
}

// Replaces the last six characters of `pattern` with random letters and digits.
void fillPattern(std::string& pattern)
{
    static constexpr char kLetters[] =
        "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    static std::minstd_rand random(std::random_device{}());
    std::uniform_int_distribution<size_t> letter(0, sizeof kLetters - 2);
    for (size_t i = pattern.size() - (sizeof kPatternTail - 1); i < pattern.size(); ++i)
        pattern[i] = kLetters[letter(random)];
}

} // namespace

void writeAll(const SaveCalls& calls, int fd, std::string_view bytes, off_t offset,
              const std::string& path)
{
    while (!bytes.empty()) {
        const ssize_t n = calls.write(fd, bytes.data(), bytes.size(), offset);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            fail(path);
        }
        bytes.remove_prefix(static_cast<size_t>(n));
        offset += n;
    }
}

std::optional<std::string> readAll(const SaveCalls& calls, int fd, size_t size, size_t limit,
                                   const std::string& path)
{
    if (size > limit)
        return std::nullopt;
    // One byte more than the size, so that the read which finds the end needs no new buffer.
    std::string bytes(size + 1, '\0');
    size_t filled = 0;
    for (;;) {
        if (filled == bytes.size()) {
            if (filled > limit) // it grew while being read
                return std::nullopt;
            bytes.resize(std::min(bytes.size() * 2, limit + 1));
        }
        const ssize_t n = calls.read(fd, bytes.data() + filled, bytes.size() - filled,
                                     static_cast<off_t>(filled));
        if (n < 0) {
            if (errno == EINTR)
                continue;
            fail(path);
        }
        if (n == 0)
            break;
        filled += static_cast<size_t>(n);
    }
    if (filled > limit)
        return std::nullopt;
    bytes.resize(filled);
    return bytes;
}

std::string linkUnderFreeName(const SaveCalls& calls, int fd, const std::string& pattern)
{
    for (;;) {
        std::string name = pattern;
        fillPattern(name);
        if (calls.link(fd, name.c_str()) == 0)
            return name;
        if (errno != EEXIST)
            return {};
    }
}

int openNewFile(const SaveCalls& calls, const std::string& folder, const std::string& pattern,
                std::string& name)
{
    name.clear();
    const int opened = procAvailable() ? calls.openUnnamed(folder.c_str(), 0600) : -1;
    if (opened >= 0 || (procAvailable() && !unnamedUnsupported(errno)))
        return opened;
    name = pattern;
    return calls.openNamed(name.data());
}

} // namespace detail

} // namespace nivordo::platform
