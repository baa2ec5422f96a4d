// SPDX-FileCopyrightText: The Nivordo developers
// SPDX-License-Identifier: MIT

// Updates in place that neither tear nor run out of room. Before the first byte of the file
// changes, room for its new length is reserved and a whole copy of the old and the new content
// is on disk in the pending folder, with the file it belongs to; it goes once the new content is
// on disk. A kill or a crash at any moment so leaves the old file, or a copy from which the next
// start finishes the update.
#include "platform/runtime/in_place_update.h"

#include "platform/runtime/io_error.h"
#include "platform/runtime/save_target.h"
#include "platform/runtime/user_folders.h"

#include <algorithm>
#include <charconv>
#include <dirent.h>
#include <fcntl.h>
#include <initializer_list>
#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <sys/file.h>
#include <vector>

namespace nivordo::platform {

namespace {

using namespace detail;

constexpr char kMagic[] = "nivordo unfinished save 1\n";
// Each pending copy is "save-" and six letters; its process holds a lock on it while it runs.
constexpr char kPendingPrefix[] = "save-";
constexpr size_t kNoLimit = std::numeric_limits<size_t>::max() - 1;

using Distrust = InterruptedSave::Distrust;

// A pending copy is acted on only where nobody but the user could have put it there: a folder
// of the user's own that no one else may write, and a regular file of the user's own that no
// one else may write. Anyone else's copy could aim any bytes at any file the user may write.
Distrust folderDistrust(const struct stat& st)
{
    if (!S_ISDIR(st.st_mode))
        return Distrust::FolderNotFolder;
    if (st.st_uid != ::geteuid())
        return Distrust::FolderNotOwn;
    return st.st_mode & (S_IWGRP | S_IWOTH) ? Distrust::FolderShared : Distrust::None;
}

Distrust copyDistrust(const struct stat& st)
{
    if (!S_ISREG(st.st_mode))
        return Distrust::CopyNotRegular;
    if (st.st_uid != ::geteuid())
        return Distrust::CopyNotOwn;
    return st.st_mode & (S_IWGRP | S_IWOTH) ? Distrust::CopyShared : Distrust::None;
}

// Why the pending folder at `folder` is not trusted; None also when it does not exist.
Distrust folderDistrust(const std::string& folder)
{
    struct stat st {};
    return ::lstat(folder.c_str(), &st) != 0 ? Distrust::None : folderDistrust(st);
}

/// One update in place as its pending copy records it.
struct PendingUpdate {
    dev_t device = 0;
    ino_t inode = 0;
    std::string path;
    std::string oldBytes;
    std::string newBytes;
};

std::string headerOf(const struct stat& st, const std::string& path, size_t oldSize, size_t newSize)
{
    return kMagic + std::to_string(st.st_dev) + ' ' + std::to_string(st.st_ino) + ' ' +
           std::to_string(path.size()) + ' ' + std::to_string(oldSize) + ' ' +
           std::to_string(newSize) + '\n' + path;
}

// Nothing for a copy that is not whole: its process was killed while writing it, before any
// byte of the file changed.
std::optional<PendingUpdate> parsePending(const std::string& bytes)
{
    const std::string_view text(bytes);
    if (!text.starts_with(kMagic))
        return std::nullopt;
    const char* at = text.data() + sizeof kMagic - 1;
    const char* end = text.data() + text.size();
    unsigned long long numbers[5] = {};
    for (unsigned long long& number : numbers) {
        const auto [next, error] = std::from_chars(at, end, number);
        if (error != std::errc() || next == end || (*next != ' ' && *next != '\n'))
            return std::nullopt;
        at = next + 1;
    }
    const auto [device, inode, pathSize, oldSize, newSize] = numbers;
    if (static_cast<unsigned long long>(end - at) != pathSize + oldSize + newSize)
        return std::nullopt;
    return PendingUpdate{static_cast<dev_t>(device), static_cast<ino_t>(inode),
                         std::string(at, pathSize), std::string(at + pathSize, oldSize),
                         std::string(at + pathSize + oldSize, newSize)};
}

// The whole copy of one update in place, from before the first byte of the file changes until
// discard(). Destroyed without discard(), it stays for the next start.
class PendingCopy {
public:
    PendingCopy(const SaveCalls& calls, const Target& target, std::string_view oldBytes,
                std::string_view newBytes)
        : folder_(calls.pendingFolder())
    {
        const std::string header =
            headerOf(target.st, target.path, oldBytes.size(), newBytes.size());
        try {
            // Another start may tidy the folder away, or take a copy not yet locked for one
            // whose process is gone.
            for (int attempt = 0; attempt < 3; ++attempt)
                if (write(calls, {header, oldBytes, newBytes}))
                    return;
            fail(folder_, ENOENT);
        } catch (...) {
            if (folderDistrust(folder_) == Distrust::None) // never tidy another's folder
                ::rmdir(folder_.c_str());
            throw;
        }
    }

    void discard()
    {
        ::unlink(name_.c_str());
        ::rmdir(folder_.c_str()); // only when empty: so a start finds nothing at once
        fd_.reset(-1);
    }

private:
    // False where the folder or the copy vanished under it.
    bool write(const SaveCalls& calls, std::initializer_list<std::string_view> parts)
    {
        makeFolders(folder_);
        // A copy in a folder that is not the user's alone would be ignored by the next start,
        // and would show the list to others.
        if (folderDistrust(folder_) != Distrust::None)
            fail(folder_, EACCES);
        const std::string pattern = folder_ + "/" + kPendingPrefix + "XXXXXX";
        const int opened = openNewFile(calls, folder_, pattern, name_);
        if (opened < 0 && errno == ENOENT)
            return false;
        if (opened < 0)
            fail(folder_);
        fd_.reset(opened);
        // The lock tells another start that this save still runs. Without locks (a network
        // file system without them) a start may finish it too: with the same bytes.
        ::flock(fd_.get(), LOCK_EX);
        try {
            off_t offset = 0;
            for (const std::string_view part : parts) {
                writeAll(calls, fd_.get(), part, offset, folder_);
                offset += static_cast<off_t>(part.size());
            }
            if (calls.fsync(fd_.get()) != 0)
                fail(folder_);
            if (name_.empty()) {
                name_ = linkUnderFreeName(calls, fd_.get(), pattern);
                if (name_.empty() && errno == ENOENT)
                    return false;
                if (name_.empty())
                    fail(folder_);
            }
            syncFolder(calls);
            struct stat st {};
            if (::fstat(fd_.get(), &st) != 0)
                fail(folder_);
            return st.st_nlink > 0;
        } catch (...) {
            if (!name_.empty())
                ::unlink(name_.c_str());
            throw;
        }
    }

    void syncFolder(const SaveCalls& calls) const
    {
        if (calls.syncFolder(folder_.c_str()) != 0)
            fail(folder_);
    }

    std::string folder_;
    std::string name_;
    FileDescriptor fd_;
};

// The errors of a file system without fallocate.
bool reserveUnsupported(int err)
{
    return err == EOPNOTSUPP || err == ENOSYS || err == EINVAL;
}

// What of a file an update in place may have changed so far.
enum class Changed { Nothing, Length, Bytes };

// Room on the disk for the bytes by which the file open at `fd` grows from `size` to `length`,
// without changing its size or content; false where the file system has no fallocate, and
// overwrite() writes the growth first instead. Throws IoError: a full disk fails here.
bool reserveGrowth(const SaveCalls& calls, int fd, size_t size, size_t length,
                   const std::string& path)
{
    if (length <= size)
        return true;
    if (calls.reserve(fd, static_cast<off_t>(size), static_cast<off_t>(length - size)) == 0)
        return true;
    if (!reserveUnsupported(errno))
        fail(path);
    return false;
}

// Writes `bytes` over the file open at `fd`, now `size` bytes long, with its growth reserved by
// reserveGrowth() when `reserved`. `changed` tells afterwards what may have changed. Throws
// IoError.
void overwrite(const SaveCalls& calls, int fd, size_t size, std::string_view bytes, bool reserved,
               const std::string& path, Changed& changed)
{
    if (!reserved) {
        // The growth goes first and to the disk: it changes no old byte, and a full disk
        // shows here.
        changed = Changed::Length;
        writeAll(calls, fd, bytes.substr(size), static_cast<off_t>(size), path);
        if (calls.fsync(fd) != 0)
            fail(path);
    }
    changed = Changed::Bytes;
    writeAll(calls, fd, bytes, 0, path);
    if (calls.truncate(fd, static_cast<off_t>(bytes.size())) != 0 || calls.fsync(fd) != 0)
        fail(path);
}

// Puts the old content back after overwrite() failed; false when that fails too.
bool restore(const SaveCalls& calls, int fd, std::string_view oldBytes, Changed changed,
             const std::string& path)
{
    if (changed == Changed::Nothing)
        return true;
    if (changed == Changed::Bytes) {
        try {
            writeAll(calls, fd, oldBytes, 0, path);
        } catch (const IoError&) {
            return false;
        }
    }
    return calls.truncate(fd, static_cast<off_t>(oldBytes.size())) == 0 && calls.fsync(fd) == 0;
}

// Whether `now` is what overwrite() leaves when it is cut short in an update from `oldBytes`
// to `newBytes`. Its writes go from the first byte on, in order, each of them cut short at most
// once; a growth written first (no fallocate) stands beyond the old end before them; the
// truncate comes last. So the file is new bytes up to some point and old ones after it, up to
// the old length; beyond it only new bytes; as long as the old content while the new one is
// not longer, else between the two lengths. Anything else is another program's change.
bool leftByOverwrite(std::string_view now, std::string_view oldBytes, std::string_view newBytes)
{
    const size_t oldSize = oldBytes.size();
    if (newBytes.size() <= oldSize ? now.size() != oldSize
                                   : now.size() < oldSize || now.size() > newBytes.size())
        return false;
    if (now.size() > oldSize &&
        now.substr(oldSize) != newBytes.substr(oldSize, now.size() - oldSize))
        return false;
    const size_t headSize = std::min(oldSize, newBytes.size());
    const size_t newUpTo = static_cast<size_t>(
        std::mismatch(now.begin(), now.begin() + static_cast<long>(headSize), newBytes.begin())
            .first -
        now.begin());
    return now.substr(newUpTo, oldSize - newUpTo) == oldBytes.substr(newUpTo);
}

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
    FileDescriptor fd(
        ::openat(folder, name.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK));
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
    const auto update = parsePending(
        *readAll(SaveCalls::real(), fd.get(), static_cast<size_t>(st.st_size), kNoLimit, name));
    std::optional<InterruptedSave> result;
    if (update) {
        try {
            if (const auto outcome = finish(calls, *update))
                result = InterruptedSave{update->path, *outcome, {}};
        } catch (const IoError& error) {
            return InterruptedSave{update->path, InterruptedSave::Outcome::Failed, error.what()};
        }
    }
    ::unlinkat(folder, name.c_str(), 0);
    return result;
}

InterruptedSave ignored(const std::string& folder, Distrust why)
{
    return InterruptedSave{folder, InterruptedSave::Outcome::Ignored, {}, why};
}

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

std::vector<InterruptedSave> finishInterruptedSaves(const SaveCalls& calls)
{
    const std::string folderPath = calls.pendingFolder();
    const FileDescriptor folderFd(
        ::open(folderPath.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    struct stat st {};
    if (folderFd.get() < 0 || ::fstat(folderFd.get(), &st) != 0) {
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
    ::rmdir(folderPath.c_str());
    return saves;
}

} // namespace nivordo::platform
