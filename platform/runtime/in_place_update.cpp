// SPDX-FileCopyrightText: The Nivordo developers
// SPDX-License-Identifier: MIT

// Updates in place that neither tear nor run out of room. Before the first byte of the file
// changes, room for its new length is reserved and a whole copy of the old and the new content
// is on disk in the pending folder, with the file it belongs to; it goes once the new content is
// on disk. A kill or a crash at any moment so leaves the old file, or a copy from which the next
// start finishes the update.
#include "platform/runtime/in_place_update.h"

#include "platform/runtime/overwrite.h"
#include "platform/runtime/pending_copy.h"
#include "platform/runtime/save_target.h"

namespace nivordo::platform {

namespace {

using namespace detail;

// Whether the file is still `expected` just before an update in place writes it; the pending
// copy goes when it is not, or when the look fails: nothing was written then.
bool stillExpected(const SaveCalls& calls, const std::string& path, const ExpectedFile& expected,
                   PendingCopy& pending)
{
    try {
        if (FileDescriptor(openIfUnchanged(calls, path, expected)).valid())
            return true;
    } catch (...) {
        pending.discard();
        throw;
    }
    pending.discard();
    return false;
}

} // namespace

namespace detail {

Replacement updateInPlace(const SaveCalls& calls, const Target& target, std::string_view bytes,
                          const ExpectedFile* expected)
{
    FileDescriptor fd(calls.openExisting(target.path.c_str()));
    if (fd.get() < 0)
        fail(target.path);
    struct stat st {};
    if (::fstat(fd.get(), &st) != 0)
        fail(target.path);
    const FileIdentity identity{st.st_dev, st.st_ino};
    if (!S_ISREG(st.st_mode) || st.st_dev != target.st.st_dev || st.st_ino != target.st.st_ino) {
        if (expected) // another program replaced it: the caller reads it again
            return {};
        fail(target.path, EACCES); // swapped since it was looked at
    }
    const std::string oldBytes =
        *readAll(calls, fd.get(), static_cast<size_t>(st.st_size), kNoLimit, target.path);
    if (expected && (identity != expected->identity || oldBytes != expected->bytes))
        return {};
    // A full disk fails first, before the copy is written.
    const bool reserved =
        reserveGrowth(calls, fd.get(), oldBytes.size(), bytes.size(), target.path);
    PendingCopy pending(calls, target, oldBytes, bytes);
    // The last look before the first byte changes: writing the copy took a while.
    if (expected && !stillExpected(calls, target.path, *expected, pending))
        return {};
    Changed changed = Changed::Nothing;
    try {
        overwrite(calls, fd.get(), oldBytes.size(), bytes, reserved, target.path, changed);
    } catch (...) {
        // The copy stays for the next start only where the old content could not be put back.
        if (restore(calls, fd.get(), oldBytes, changed, target.path))
            pending.discard();
        throw;
    }
    pending.discard();
    // The file is closed without the calls: its data are on disk since the fsync, and a close
    // cannot lose them.
    return {true, identity, std::nullopt};
}

} // namespace detail

} // namespace nivordo::platform
