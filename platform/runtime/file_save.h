// SPDX-FileCopyrightText: The Nivordo developers
// SPDX-License-Identifier: MIT
#pragma once

#include "platform/runtime/file_read.h"
#include "platform/runtime/in_place_update.h"
#include "platform/runtime/system_calls.h"

#include <chrono>
#include <cstddef>
#include <string>
#include <string_view>
#include <sys/types.h>

namespace nivordo::platform {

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

/// replaceFile() for a file the caller read and merged with: written only while the file is
/// still `expected`, looked at once more just before it is replaced. Throws IoError.
Replacement replaceFile(const std::string& path, std::string_view bytes, const SaveCalls& calls,
                        const ExpectedFile& expected);

/// Nivordo's saves of one file take turns: this holds an advisory lock (flock) on the file at
/// `path` while it lives, from the read of a save to its write. It tries for up to `wait`
/// (once, for no wait), and never blocks in the kernel, so that the caller decides how long a
/// hung holder is waited for. No lock is needed where the file is missing or the file system
/// has none.
class SaveLock {
public:
    SaveLock(const std::string& path, std::chrono::milliseconds wait);

    /// Whether this save has its turn: the lock is held, or there is none to take.
    bool taken() const { return taken_; }

private:
    detail::FileDescriptor fd_; // closing it ends the lock
    bool taken_ = true;
};

/// Removes the temporary files that killed saves left beside the file at `path`: at once where
/// their process is gone on a local file system, else after a minute. Never fails.
void removeStaleTemporaries(const std::string& path);

/// The name of a save's temporary file for a target named `fileName`, for the process `pid`:
/// hidden, recognisable, and never longer than `nameMax` bytes whatever the target's length.
std::string temporaryName(const std::string& fileName, pid_t pid, size_t nameMax);

} // namespace nivordo::platform
