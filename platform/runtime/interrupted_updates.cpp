// SPDX-FileCopyrightText: The Nivordo developers
// SPDX-License-Identifier: MIT

// Finishing at the next start the updates in place that a kill or a crash cut short, from the
// copies they left in the pending folder.
#include "platform/runtime/in_place_update.h"

#include "platform/runtime/io_error.h"
#include "platform/runtime/overwrite.h"
#include "platform/runtime/pending_copy.h"
#include "platform/runtime/save_target.h"

#include <algorithm>
#include <dirent.h>
#include <fcntl.h>
#include <memory>
#include <sys/file.h>

namespace nivordo::platform {

namespace {

using namespace detail;

// The file an update was for, open, when it is still that file: reached by the links a save
// would follow, and with the device and inode the copy recorded; -1 with errno set otherwise,
// ESTALE for another file at its path or a link a save would not follow.
int openSameFile(const SaveCalls& calls, const PendingUpdate& update)
{
    std::string path;
    try {
        path = resolveLinks(update.path);
    } catch (const IoError&) {
        errno = ESTALE; // a link planted on the way: not the file the save wrote
        return -1;
    }
    FileDescriptor fd(calls.openExisting(path.c_str()));
    struct stat st {};
    if (fd.get() < 0 || ::fstat(fd.get(), &st) != 0)
        return -1;
    if (!S_ISREG(st.st_mode) || st.st_dev != update.device || st.st_ino != update.inode) {
        fd.reset(-1);
        errno = ESTALE;
        return -1;
    }
    return fd.release();
}

// The errors that say the file is no longer there as it was: removed, renamed, replaced.
bool fileGone(int err)
{
    return err == ENOENT || err == ENOTDIR || err == ELOOP || err == ESTALE;
}

// Finishes one update; nothing when it had been finished already. Throws IoError when the file
// cannot be read or written: the pending copy then stays for the next start.
std::optional<InterruptedSave::Outcome> finish(const SaveCalls& calls, const PendingUpdate& update)
{
    FileDescriptor fd(openSameFile(calls, update));
    if (fd.get() < 0 && fileGone(errno))
        return InterruptedSave::Outcome::Changed;
    if (fd.get() < 0)
        fail(update.path);
    struct stat st {};
    if (::fstat(fd.get(), &st) != 0)
        fail(update.path);
    const std::string now =
        *readAll(calls, fd.get(), static_cast<size_t>(st.st_size), kNoLimit, update.path);
    if (now == update.newBytes)
        return std::nullopt;
    if (!leftByOverwrite(now, update.oldBytes, update.newBytes))
        return InterruptedSave::Outcome::Changed;
    const bool reserved =
        reserveGrowth(calls, fd.get(), now.size(), update.newBytes.size(), update.path);
    Changed changed = Changed::Nothing;
    try {
        overwrite(calls, fd.get(), now.size(), update.newBytes, reserved, update.path, changed);
    } catch (const IoError&) {
        restore(calls, fd.get(), update.oldBytes, changed, update.path);
        throw;
    }
    return InterruptedSave::Outcome::Finished;
}

// Finishes the update of the pending copy `name` in the folder open at `folder` unless its save
// still runs, or tells why the copy is not trusted.
std::optional<InterruptedSave> finishPending(const SaveCalls& calls, int folder,
                                             const std::string& name, Distrust& distrust)
{
    FileDescriptor fd(calls.openPending(folder, name.c_str()));
    struct stat st {};
    if (fd.get() < 0 && errno == ELOOP) {
        distrust = Distrust::CopyNotRegular;
        return std::nullopt;
    }
    if (fd.get() < 0 || ::fstat(fd.get(), &st) != 0)
        return std::nullopt; // finished by another start just now
    if (distrust = copyDistrust(st); distrust != Distrust::None)
        return std::nullopt;
    if (::flock(fd.get(), LOCK_EX | LOCK_NB) != 0 || ::fstat(fd.get(), &st) != 0 ||
        st.st_nlink == 0)
        return std::nullopt; // running, or finished by another start just now
    const auto update =
        parsePending(*readAll(calls, fd.get(), static_cast<size_t>(st.st_size), kNoLimit, name));
    std::optional<InterruptedSave> result;
    if (update) {
        try {
            if (const auto outcome = finish(calls, *update))
                result = InterruptedSave{update->path, *outcome, {}};
        } catch (const IoError& error) {
            return InterruptedSave{update->path, InterruptedSave::Outcome::Failed, error.what()};
        }
    }
    calls.removePending(folder, name.c_str());
    return result;
}

InterruptedSave ignored(const std::string& folder, Distrust why)
{
    return InterruptedSave{folder, InterruptedSave::Outcome::Ignored, {}, why};
}

} // namespace

std::vector<InterruptedSave> finishInterruptedSaves(const SaveCalls& calls)
{
    const std::string folderPath = calls.pendingFolder();
    const FileDescriptor folderFd(
        ::open(folderPath.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if (!folderFd.valid() && errno == ENOENT)
        return {}; // no update in place was ever left here: the common start
    struct stat st {};
    if (!folderFd.valid() || ::fstat(folderFd.get(), &st) != 0) {
        const Distrust why = folderDistrust(folderPath); // a link or a file in its place
        return why == Distrust::None ? std::vector<InterruptedSave>{}
                                     : std::vector<InterruptedSave>{ignored(folderPath, why)};
    }
    if (const Distrust why = folderDistrust(st); why != Distrust::None)
        return {ignored(folderPath, why)};
    std::unique_ptr<DIR, int (*)(DIR*)> folder(::fdopendir(::dup(folderFd.get())), ::closedir);
    if (!folder)
        return {};
    std::vector<std::string> names;
    while (const dirent* entry = ::readdir(folder.get()))
        if (std::string_view(entry->d_name).starts_with(kPendingPrefix))
            names.push_back(entry->d_name);
    folder.reset();
    std::sort(names.begin(), names.end());
    std::vector<InterruptedSave> saves;
    Distrust firstDistrust = Distrust::None;
    for (const std::string& name : names) {
        Distrust distrust = Distrust::None;
        if (auto save = finishPending(calls, folderFd.get(), name, distrust))
            saves.push_back(std::move(*save));
        if (firstDistrust == Distrust::None)
            firstDistrust = distrust;
    }
    if (firstDistrust != Distrust::None)
        saves.push_back(ignored(folderPath, firstDistrust));
    return saves;
}

} // namespace nivordo::platform
