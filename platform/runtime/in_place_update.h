// SPDX-FileCopyrightText: The Nivordo developers
// SPDX-License-Identifier: MIT
#pragma once

#include "platform/runtime/file_read.h"
#include "platform/runtime/system_calls.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace nivordo::platform {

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
/// Ignored entry for the folder. Costs one call where no pending folder was ever made.
std::vector<InterruptedSave> finishInterruptedSaves(const SaveCalls& calls);

namespace detail {

struct Target;

/// Writes `bytes` over the file, keeping the file: see replaceFile(). With `expected`, only
/// while the file is still that, looked at once more just before the first byte changes.
Replacement updateInPlace(const SaveCalls& calls, const Target& target, std::string_view bytes,
                          const ExpectedFile* expected);

} // namespace detail

} // namespace nivordo::platform
