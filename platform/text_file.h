// SPDX-FileCopyrightText: The Nivordo developers
// SPDX-License-Identifier: MIT
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <sys/types.h>

namespace nivordo {
class IoError;
}

namespace nivordo::platform {

/// Which file a path named: its device and inode.
struct FileIdentity {
    dev_t device = 0;
    ino_t inode = 0;
    bool operator==(const FileIdentity&) const = default;
};

/// Reads the whole of a regular file. Anything else (a folder, a device, a pipe) is refused
/// with "File access denied" before a byte is read, so it can never hang or read forever.
/// A file of more than `limit` bytes is refused with `tooLarge`. Stores in `identity`, when
/// given, which file was read. Throws IoError, and std::bad_alloc when memory runs out.
std::string readWholeFile(const std::string& path, size_t limit, const IoError& tooLarge,
                          FileIdentity* identity = nullptr);

/// The system calls that a save makes. The real ones by default; a test derives from this
/// to make each one fail in turn.
class SaveCalls {
public:
    virtual ~SaveCalls() = default;

    /// An unnamed file in `folder` (O_TMPFILE), or -1 with errno.
    virtual int openUnnamed(const char* folder, mode_t mode) const;
    /// A new file named after `pattern`, whose last six "X" are replaced (mkostemp).
    virtual int openNamed(char* pattern) const;
    /// An existing file, for writing in place.
    virtual int openExisting(const char* path) const;
    virtual ssize_t write(int fd, const void* buf, size_t count) const;
    virtual int truncate(int fd, off_t length) const;
    virtual int fsync(int fd) const;
    /// Gives the unnamed file `fd` the name `to`.
    virtual int link(int fd, const char* to) const;
    virtual int close(int fd) const;
    virtual int rename(const char* from, const char* to) const;

    /// The real calls.
    static const SaveCalls& real();
};

/// Saves `bytes` as the file at `path` so that it stays the file it was:
/// - a symbolic link is written through, except where the kernel's protected-symlinks rule
///   would refuse to follow it (in a sticky, world-writable folder, a link owned neither by
///   the user nor by the folder's owner); a target that is not a regular file is refused;
/// - normally a new copy is written beside the target, flushed to disk and renamed over it,
///   with the target's mode, owner and group, so that a crash, a kill or a full disk leaves
///   the whole old file or the whole new one, and no temporary file;
/// - a file with other hard links, an owner or group the user cannot give a new copy, or a
///   folder the user may not write is updated in place instead.
/// Throws IoError.
void replaceFile(const std::string& path, std::string_view bytes,
                 const SaveCalls& calls = SaveCalls::real());

/// The name of a save's temporary file for a target named `fileName`, for the process `pid`:
/// hidden, recognisable, and never longer than `nameMax` bytes whatever the target's length.
std::string temporaryName(const std::string& fileName, pid_t pid, size_t nameMax);

/// The identity of the file that `path` names now, after its links; the default one when
/// there is none.
FileIdentity identityOf(const std::string& path);

} // namespace nivordo::platform
