// SPDX-FileCopyrightText: The Nivordo developers
// SPDX-License-Identifier: MIT
#pragma once

#include "platform/runtime/file_read.h"

#include <chrono>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <sys/types.h>
#include <vector>

namespace nivordo::platform {

/// The system calls that a save makes, and where an update in place keeps its copy of the
/// update. The program hands in real() once, at its start; a test derives from this to make
/// each one fail in turn.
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
    /// The folder where an update in place keeps a whole copy of the old and the new content
    /// until the new content is on disk: pendingSavesFolder().
    virtual std::string pendingFolder() const;
    /// How long a save waits for another Nivordo's save of the same file to end.
    virtual std::chrono::milliseconds lockWait() const;

    /// The real calls.
    static const SaveCalls& real();
};

/// Saves `bytes` as the file at `path` so that it stays the file it was:
/// - symbolic links on the path are followed, except where the kernel's protected-symlinks
///   rule would refuse one (in a sticky, world-writable folder, a link owned neither by the
///   user nor by the folder's owner); a target that is not a regular file is refused;
/// - normally a new copy is written beside the target, flushed to disk and renamed over it,
///   with the target's mode, owner, group, ACL and extended attributes, so that a crash, a
///   kill or a full disk leaves the whole old file or the whole new one;
/// - a file with other hard links, an owner, group or attribute that a new copy cannot be
///   given, a folder the user may not write, or a file that cannot be renamed over (a bind
///   mount) is updated in place instead: room for its new length is reserved first, so that a
///   full disk changes no byte, and a copy of the update waits in pendingFolder() until the
///   new content is on disk, for finishInterruptedSaves() after a kill or a crash.
/// Throws IoError.
void replaceFile(const std::string& path, std::string_view bytes, const SaveCalls& calls);

/// What a save read from the file it is about to replace.
struct ExpectedFile {
    FileIdentity identity;
    std::string_view bytes;
};

/// What replaceFile() with an expectation did.
struct Replacement {
    /// False when the file was no longer what the save read, at the last look just before the
    /// rename or the first byte written in place: nothing was written then.
    bool replaced = false;
    /// The file that now holds the new bytes.
    FileIdentity identity;
    /// The bytes of the replaced file where a writer that still held it open wrote to it after
    /// the last look: the new bytes stand in the file, and these are not in them.
    std::optional<std::string> lateBytes;
};

/// replaceFile() for a file the caller read and merged with: written only while the file is
/// still `expected`, looked at once more just before it is replaced. Throws IoError.
Replacement replaceFile(const std::string& path, std::string_view bytes, const SaveCalls& calls,
                        const ExpectedFile& expected);

/// Nivordo's saves of one file take turns: this holds an advisory lock (flock) on the file at
/// `path` while it lives, from the read of a save to its write. No lock where the file is
/// missing or the file system has none. Throws IoError SaveLocked when another process holds
/// the lock for longer than calls.lockWait().
class SaveLock {
public:
    SaveLock(const std::string& path, const SaveCalls& calls);
    ~SaveLock();
    SaveLock(const SaveLock&) = delete;
    SaveLock& operator=(const SaveLock&) = delete;

private:
    int fd_ = -1;
};

/// "$XDG_STATE_HOME/nivordo", or "~/.local/state/nivordo".
std::string pendingSavesFolder();

/// An update in place that a kill or a crash cut short, as the next start found it.
struct InterruptedSave {
    enum class Outcome {
        Finished, // the file now holds what the save was writing
        Changed,  // the file was changed, replaced or removed since: left as it is
        Failed,   // finishing failed too; tried again next time, the file left as it was or
                  // with its old content put back
        Ignored,  // the pending folder or copy is not the user's own alone: not acted on
    };
    /// Why a pending copy was not trusted.
    enum class Distrust {
        None,
        FolderNotOwn,    // the folder belongs to another user
        FolderShared,    // others may write in the folder
        FolderNotFolder, // a link or another file where the folder should be
        CopyNotOwn,      // a copy belongs to another user
        CopyShared,      // others may write a copy
        CopyNotRegular,  // a link, or no regular file, as a copy
    };
    std::string path; // for Ignored: the pending folder
    Outcome outcome;
    std::string error; // for Failed: the error's message
    Distrust distrust = Distrust::None;
};

/// Finishes the updates in place that a killed or crashed run left in `calls.pendingFolder()`,
/// and tells what became of each. A save still running in another process is left alone; one
/// that had written its new content whole is not mentioned. Only the user's own copies are
/// acted on: a folder or copy that another user owns or may write is left alone, with one
/// Ignored entry for the folder. Costs one call when nothing is pending.
std::vector<InterruptedSave> finishInterruptedSaves(const SaveCalls& calls);

/// Removes the temporary files that killed saves left beside the file at `path`: at once where
/// their process is gone on a local file system, else after a minute. Never fails.
void removeStaleTemporaries(const std::string& path);

/// The name of a save's temporary file for a target named `fileName`, for the process `pid`:
/// hidden, recognisable, and never longer than `nameMax` bytes whatever the target's length.
std::string temporaryName(const std::string& fileName, pid_t pid, size_t nameMax);

} // namespace nivordo::platform
