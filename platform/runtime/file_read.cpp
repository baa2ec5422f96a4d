// SPDX-FileCopyrightText: The Nivordo developers
// SPDX-License-Identifier: MIT
#include "platform/runtime/file_read.h"

#include <cerrno>
#include <fcntl.h>
#include <optional>
#include <sys/stat.h>
#include <utility>

namespace nivordo::platform {

using detail::fail;
using detail::FileDescriptor;
using detail::readAll;

namespace {

// Reads the regular file open as `fd`; see readWholeFile.
std::string readOpenFile(const FileDescriptor& fd, const std::string& path, size_t limit,
                         const SaveCalls& calls, FileIdentity* identity)
{
    struct stat st {};
    // The descriptor is examined, not the path, so the type, size and identity belong to the very
    // file that is read, even if another is renamed over the path meanwhile.
    if (::fstat(fd.get(), &st) != 0)
        fail(path);
    if (!S_ISREG(st.st_mode))
        fail(path, S_ISDIR(st.st_mode) ? EISDIR : EACCES);
    std::optional<std::string> bytes =
        readAll(calls, fd.get(), static_cast<size_t>(st.st_size), limit, path);
    if (!bytes)
        throw FileTooLarge(path);
    // Reached only once the read has succeeded: when this function throws, the caller's identity
    // keeps its old value.
    if (identity)
        *identity = {st.st_dev, st.st_ino};
    return std::move(*bytes);
}

// O_NONBLOCK: opening a pipe with no writer must not wait.
FileDescriptor openToRead(const std::string& path)
{
    return FileDescriptor(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK));
}

} // namespace

std::string readWholeFile(const std::string& path, size_t limit, const SaveCalls& calls,
                          FileIdentity* identity)
{
    const FileDescriptor fd = openToRead(path);
    if (fd.get() < 0)
        fail(path);
    return readOpenFile(fd, path, limit, calls, identity);
}

std::optional<std::string> readFileIfPresent(const std::string& path, size_t limit,
                                             const SaveCalls& calls)
{
    const FileDescriptor fd = openToRead(path);
    // Only ENOENT counts as absent, which includes a missing parent folder; a file that exists but
    // may not be opened still fails below.
    if (fd.get() < 0 && errno == ENOENT)
        return std::nullopt;
    if (fd.get() < 0)
        fail(path);
    return readOpenFile(fd, path, limit, calls, nullptr);
}

FileIdentity identityOf(const std::string& path)
{
    struct stat st {};
    // Any failure of stat gives the default identity, not just a missing file, so two paths that
    // both fail compare equal.
    if (::stat(path.c_str(), &st) != 0)
        return {};
    return {st.st_dev, st.st_ino};
}

FileStamp stampOf(const std::string& path)
{
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0)
        return {};
    // Seconds are widened to 64 bits before they are multiplied: 2 s and 5 ns become 2000000005.
    return {{st.st_dev, st.st_ino},
            st.st_size,
            std::int64_t(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec};
}

} // namespace nivordo::platform
