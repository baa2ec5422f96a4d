// SPDX-FileCopyrightText: The Nivordo developers
// SPDX-License-Identifier: MIT
#pragma once

// The file that a save writes to, as both ways of saving see it: after the links on its path,
// and at the last look before it is replaced. Private to the platform's core.
#include "platform/runtime/file_read.h"
#include "platform/runtime/system_calls.h"

#include <string>
#include <sys/stat.h>

namespace nivordo::platform::detail {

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

/// The file at `path` open read-only while it is still `expected` (the same file, the same
/// bytes); -1 when it is not, or is gone. Throws IoError when it cannot be looked at.
int openIfUnchanged(const SaveCalls& calls, const std::string& path, const ExpectedFile& expected);

} // namespace nivordo::platform::detail
