// SPDX-FileCopyrightText: The Nivordo developers
// SPDX-License-Identifier: MIT
#pragma once

#include "platform/runtime/system_calls.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <sys/types.h>

namespace nivordo::platform {

/// Which file a path named: its device and inode.
struct FileIdentity {
    dev_t device = 0;
    ino_t inode = 0;
    bool operator==(const FileIdentity&) const = default;
};

/// What a save read from the file it is about to replace.
struct ExpectedFile {
    FileIdentity identity;
    std::string_view bytes;
};

/// A file larger than its reader allows. Each reader turns it into its own message.
class FileTooLarge : public std::runtime_error {
public:
    explicit FileTooLarge(const std::string& path) : std::runtime_error(path + ": too large") {}
};

/// Reads the whole of a regular file, its bytes through `calls`. Anything else (a folder, a
/// device, a pipe) is refused with "File access denied" before a byte is read, so it can never
/// hang or read forever. A file of more than `limit` bytes is refused with FileTooLarge.
/// Stores in `identity`, when given, which file was read. Throws IoError, and std::bad_alloc
/// when memory runs out.
std::string readWholeFile(const std::string& path, size_t limit, const SaveCalls& calls,
                          FileIdentity* identity = nullptr);

/// As readWholeFile, but a file that is not there is nothing, not an error: for the program's
/// own state, which a first run has not written yet, read without the cost of an exception.
std::optional<std::string> readFileIfPresent(const std::string& path, size_t limit,
                                             const SaveCalls& calls);

/// The identity of the file that `path` names now, after its links; the default one when
/// there is none.
FileIdentity identityOf(const std::string& path);

/// What a look at a file tells without reading it: which file, its size and when it was last
/// modified. Another program's change to the file changes at least one of them.
struct FileStamp {
    FileIdentity identity;
    off_t size = 0;
    std::int64_t modifiedNs = 0;
    bool operator==(const FileStamp&) const = default;
};

/// The stamp of the file that `path` names now, after its links; the default one when there
/// is none.
FileStamp stampOf(const std::string& path);

} // namespace nivordo::platform
