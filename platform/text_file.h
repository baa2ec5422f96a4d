// SPDX-FileCopyrightText: The Nivordo developers
// SPDX-License-Identifier: MIT
#pragma once

#include <string>
#include <string_view>
#include <sys/types.h>

namespace nivordo::platform {

/// Reads the whole of a regular file. Anything else (a folder, a device, a pipe) is refused
/// with "File access denied" before a byte is read, so it can never hang or read forever.
/// Throws IoError.
std::string readWholeFile(const std::string& path);

/// Replaces the file at `path` with `bytes` so that a crash, a kill or a full disk leaves
/// either the whole old file or the whole new one: a temporary file in the same folder is
/// written, flushed to disk and renamed over the target. A symbolic link is written
/// through, and the target's permission bits are kept. Throws IoError.
void replaceFile(const std::string& path, std::string_view bytes);

/// The system calls that a save makes. Tests swap them to make each one fail in turn.
struct SaveCalls {
    ssize_t (*write)(int fd, const void* buf, size_t count);
    int (*fsync)(int fd);
    int (*rename)(const char* from, const char* to);
    int (*close)(int fd);
};

/// The calls in force; the real ones unless a test has replaced them.
SaveCalls& saveCalls();

} // namespace nivordo::platform
