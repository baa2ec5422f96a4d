// SPDX-FileCopyrightText: The Nivordo developers
// SPDX-License-Identifier: MIT
#pragma once

// The whole copy of an update in place that waits in the pending folder until the new content
// is on disk, and whether the next start may trust one. Private to the platform's core.
#include "platform/runtime/in_place_update.h"
#include "platform/runtime/save_target.h"

#include <optional>
#include <string>
#include <string_view>
#include <sys/stat.h>

namespace nivordo::platform::detail {

/// Each pending copy is "save-" and six letters; its process holds a lock on it while it runs.
inline constexpr char kPendingPrefix[] = "save-";

using Distrust = InterruptedSave::Distrust;

/// A pending copy is acted on only where nobody but the user could have put it there: a folder
/// of the user's own that no one else may write, and a regular file of the user's own that no
/// one else may write. Anyone else's copy could aim any bytes at any file the user may write.
Distrust folderDistrust(const struct stat& st);
Distrust copyDistrust(const struct stat& st);
/// Why the pending folder at `folder` is not trusted; None also when it does not exist.
Distrust folderDistrust(const std::string& folder);

/// One update in place as its pending copy records it.
struct PendingUpdate {
    dev_t device = 0;
    ino_t inode = 0;
    std::string path;
    std::string oldBytes;
    std::string newBytes;
};

/// Nothing for a copy that is not whole: its process was killed while writing it, before any
/// byte of the file changed.
std::optional<PendingUpdate> parsePending(const std::string& bytes);

/// The whole copy of one update in place, from before the first byte of the file changes until
/// discard(). Destroyed without discard(), it stays for the next start. Its folder stays too.
class PendingCopy {
public:
    PendingCopy(const SaveCalls& calls, const Target& target, std::string_view oldBytes,
                std::string_view newBytes);
    void discard();

private:
    void write(const std::string& pattern, std::initializer_list<std::string_view> parts);

    const SaveCalls& calls_;
    std::string folder_;
    std::string name_;
    FileDescriptor fd_;
};

} // namespace nivordo::platform::detail
