// SPDX-FileCopyrightText: The Nivordo developers
// SPDX-License-Identifier: MIT
#include "platform/runtime/file_save.h"

#include "platform/runtime/io_error.h"
#include "platform/runtime/save_target.h"
#include "platform/runtime/user_folders.h"

#include <algorithm>
#include <chrono>
#include <climits>
#include <csignal>
#include <cstdlib>
#include <dirent.h>
#include <fcntl.h>
#include <filesystem>
#include <linux/magic.h>
#include <memory>
#include <optional>
#include <sys/file.h>
#include <sys/statfs.h>
#include <sys/sysmacros.h>
#include <sys/xattr.h>
#include <thread>
#include <vector>

namespace nivordo::platform {

namespace {

using namespace detail;
using Clock = std::chrono::system_clock;

// A temporary file of a save older than this is left over from a save that was killed.
constexpr auto kStaleAfter = std::chrono::minutes(1);
// Room for any process number in a temporary name: Linux's limit is 2^22.
constexpr size_t kPidDigits = 10;

size_t nameMaxOf(const std::string& folder)
{
    const long max = ::pathconf(folder.c_str(), _PC_NAME_MAX);
    return max > 0 ? static_cast<size_t>(max) : NAME_MAX;
}

// ".<name>.": the start of every temporary name of the target's saves, whatever process
// makes them, cut short so that the whole name fits.
std::string temporaryPrefix(const std::string& fileName, size_t nameMax)
{
    const size_t fixed = 3 + kPidDigits + (sizeof kPatternTail - 1);
    // Built in steps: GCC 12 at -O2 takes `"." + string&&` for an overlapping copy (-Wrestrict).
    std::string prefix = ".";
    prefix.append(fileName, 0, nameMax > fixed ? nameMax - fixed : 0);
    prefix += '.';
    return prefix;
}

std::string temporaryPattern(const Target& target)
{
    return target.folder + "/" +
           temporaryName(target.fileName(), ::getpid(), nameMaxOf(target.folder));
}

// True when the file system will not give a file the owner asked for (NFS squashing root,
// file systems without owners): the copy could not be the same file.
bool ownerRefused(int err)
{
    return err == EPERM || err == EINVAL || err == EOPNOTSUPP;
}

// Whether `folder` is on a disk of this machine's own, so that the process number in a
// temporary name is one of this machine's processes. Network and cluster file systems, and
// FUSE ones without a block device of their own (sshfs), may be shared with other machines.
bool onLocalFileSystem(const std::string& folder)
{
    struct statfs fs {};
    struct stat st {};
    if (::statfs(folder.c_str(), &fs) != 0 || ::stat(folder.c_str(), &st) != 0)
        return false;
    constexpr long kZfs = 0x2fc12fc1, kJfs = 0x3153464a, kNtfs3 = 0x7366746e, kHfsPlus = 0x482b;
    switch (fs.f_type) {
    case EXT4_SUPER_MAGIC: // ext2 and ext3 too
    case XFS_SUPER_MAGIC:
    case BTRFS_SUPER_MAGIC:
    case F2FS_SUPER_MAGIC:
    case TMPFS_MAGIC:
    case RAMFS_MAGIC:
    case MSDOS_SUPER_MAGIC:
    case EXFAT_SUPER_MAGIC:
    case NILFS_SUPER_MAGIC:
    case REISERFS_SUPER_MAGIC:
    case OVERLAYFS_SUPER_MAGIC:
    case ECRYPTFS_SUPER_MAGIC:
    case kZfs:
    case kJfs:
    case kNtfs3:
    case kHfsPlus:
        return true;
    case FUSE_SUPER_MAGIC: // fuseblk (ntfs-3g, exfat-fuse) has a real device
        return major(st.st_dev) != 0;
    default:
        return false;
    }
}

// Whether a temporary file of this target's pattern belongs to no running save: it is older
// than any save takes, or, on a local file system, its process is gone.
bool isStale(const std::string& path, const std::string& pidText, bool localFileSystem)
{
    struct stat st {};
    if (::lstat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode))
        return false;
    if (Clock::now() - Clock::from_time_t(st.st_mtim.tv_sec) > kStaleAfter)
        return true;
    const pid_t pid = static_cast<pid_t>(std::strtol(pidText.c_str(), nullptr, 10));
    return localFileSystem && pid > 0 && ::kill(pid, 0) != 0 && errno == ESRCH;
}

// A killed save may leave its temporary file; the next save of the same file, or the next
// start, removes it. Failures change nothing worth reporting.
void removeStaleTemporaries(const std::string& folderPath, const std::string& fileName)
{
    const std::string prefix = temporaryPrefix(fileName, nameMaxOf(folderPath));
    std::unique_ptr<DIR, int (*)(DIR*)> folder(::opendir(folderPath.c_str()), ::closedir);
    if (!folder)
        return;
    const bool local = onLocalFileSystem(folderPath);
    while (const dirent* entry = ::readdir(folder.get())) {
        const std::string name = entry->d_name;
        if (!name.starts_with(prefix))
            continue;
        const std::string rest = name.substr(prefix.size()); // "<pid>.XXXXXX"
        const size_t dot = rest.find('.');
        if (dot == 0 || dot == std::string::npos || rest.size() - dot != sizeof kPatternTail ||
            rest.find_first_not_of("0123456789") != dot)
            continue;
        const std::string path = folderPath + "/" + name;
        if (isStale(path, rest.substr(0, dot), local))
            ::unlink(path.c_str());
    }
}

using Attributes = std::vector<std::pair<std::string, std::string>>;

// Calls `get(buffer, size)`, a listxattr or getxattr, with a buffer large enough for the answer;
// nothing, with errno set, when it fails.
template <typename Get> std::optional<std::string> attributeBytes(Get get)
{
    for (int tries = 0; tries < 8; ++tries) { // the value may grow between the two calls
        const ssize_t size = get(nullptr, 0);
        if (size < 0)
            return std::nullopt;
        std::string bytes(static_cast<size_t>(size), '\0');
        const ssize_t n = get(bytes.data(), bytes.size());
        if (n >= 0) {
            bytes.resize(static_cast<size_t>(n));
            return bytes;
        }
        if (errno != ERANGE)
            return std::nullopt;
    }
    errno = ERANGE;
    return std::nullopt;
}

std::vector<std::string> attributeNames(const std::string& list)
{
    std::vector<std::string> names;
    for (size_t at = 0; at < list.size(); at = list.find('\0', at) + 1)
        names.emplace_back(list.c_str() + at);
    return names;
}

// Which extended attributes belong to the file's content and go with it to a new copy: its ACL,
// the user's own ones and any others, but not the security labels that the system gives each
// new file, nor a default ACL, which only folders have.
bool travels(const std::string& name)
{
    return !name.starts_with("security.") && name != "system.posix_acl_default";
}

// The attributes of the file at `path` that a new copy must carry; nothing when they cannot be
// read. A file system without extended attributes gives none.
std::optional<Attributes> travellingAttributes(const std::string& path)
{
    const auto list = attributeBytes(
        [&](char* buffer, size_t size) { return ::llistxattr(path.c_str(), buffer, size); });
    if (!list)
        return errno == ENOTSUP ? std::optional<Attributes>(Attributes{}) : std::nullopt;
    Attributes attributes;
    for (const std::string& name : attributeNames(*list)) {
        if (!travels(name))
            continue;
        const auto value = attributeBytes([&](char* buffer, size_t size) {
            return ::lgetxattr(path.c_str(), name.c_str(), buffer, size);
        });
        if (!value && errno == ENODATA) // removed in the meantime
            continue;
        if (!value)
            return std::nullopt;
        attributes.emplace_back(name, *value);
    }
    return attributes;
}

// Gives the new copy exactly the attributes that travel: sets them, and removes those it got
// from its folder (a default ACL) that the old file did not have. False where the file system
// or the user's rights do not allow it: the copy would not be the same file.
bool copyAttributes(const SaveCalls& calls, int fd, const Attributes& attributes)
{
    const auto list =
        attributeBytes([&](char* buffer, size_t size) { return ::flistxattr(fd, buffer, size); });
    if (!list && errno != ENOTSUP)
        return false;
    for (const std::string& name : attributeNames(list.value_or(""))) {
        const bool wanted =
            std::any_of(attributes.begin(), attributes.end(),
                        [&](const auto& attribute) { return attribute.first == name; });
        if (travels(name) && !wanted && calls.removeAttribute(fd, name.c_str()) != 0)
            return false;
    }
    for (const auto& [name, value] : attributes)
        if (calls.setAttribute(fd, name.c_str(), value.data(), value.size()) != 0)
            return false;
    return true;
}

// The bytes of the replaced file open at `old` when a writer that still held it wrote to it
// after the last look. The new file is in place by then, so a failure to read is none.
std::optional<std::string> lateWrites(const SaveCalls& calls, int old, std::string_view expected,
                                      const std::string& path)
{
    struct stat st {};
    if (::fstat(old, &st) != 0)
        return std::nullopt;
    try {
        std::optional<std::string> now =
            readAll(calls, old, static_cast<size_t>(st.st_size), kNoLimit, path);
        return now == expected ? std::nullopt : now;
    } catch (const IoError&) {
        return std::nullopt;
    }
}

// Writes a new copy beside the target and renames it over the target. The copy has no name
// until it is whole where the file system allows that, so a killed save leaves nothing.
// With `expected`, the target is looked at once more just before the rename. Nothing, with
// nothing changed, where the copy cannot be made the same file: it cannot take the target's
// owner, group or attributes, or the target cannot be renamed over.
std::optional<Replacement> replaceByCopy(const SaveCalls& calls, const Target& target,
                                         std::string_view bytes, const ExpectedFile* expected)
{
    const std::optional<Attributes> attributes =
        target.exists ? travellingAttributes(target.path) : Attributes{};
    if (!attributes)
        return std::nullopt;
    const std::string pattern = temporaryPattern(target);
    std::string temp;
    FileDescriptor fd(openNewFile(calls, target.folder, pattern, temp));
    if (!fd.valid())
        fail(target.path);
    const auto refused = [&calls, &temp] {
        if (!temp.empty())
            calls.remove(temp.c_str());
        return std::nullopt;
    };
    FileDescriptor old;
    Replacement replacement;
    try {
        writeAll(calls, fd.get(), bytes, 0, target.path);
        // Owner first: changing it clears the set-user-ID and set-group-ID bits. The ACL last:
        // it sets the permission bits too, and a later chmod would rewrite its mask.
        if (target.exists && calls.changeOwner(fd.get(), target.st.st_uid, target.st.st_gid) != 0) {
            if (!ownerRefused(errno))
                fail(target.path);
            return refused();
        }
        if (calls.changeMode(fd.get(), target.mode()) != 0)
            fail(target.path);
        if (!copyAttributes(calls, fd.get(), *attributes))
            return refused();
        if (calls.fsync(fd.get()) != 0)
            fail(target.path);
        struct stat st {};
        if (::fstat(fd.get(), &st) != 0)
            fail(target.path);
        replacement.identity = {st.st_dev, st.st_ino};
        if (temp.empty()) {
            temp = linkUnderFreeName(calls, fd.get(), pattern);
            if (temp.empty())
                fail(target.path);
        }
        if (calls.close(fd.release()) != 0)
            fail(target.path);
        // The last look: writing and flushing the copy took a while.
        if (expected) {
            old.reset(openIfUnchanged(calls, target.path, *expected));
            if (!old.valid()) {
                calls.remove(temp.c_str());
                return Replacement{};
            }
        }
        if (calls.rename(temp.c_str(), target.path.c_str()) != 0) {
            // A mount point, such as a file bind-mounted into a container, is never renamed over.
            if (errno != EBUSY && errno != EXDEV)
                fail(target.path);
            return refused();
        }
    } catch (...) {
        if (!temp.empty())
            calls.remove(temp.c_str());
        throw;
    }
    // Make the rename itself durable; the data are already safe, so a failure here is not one.
    calls.syncFolder(target.folder.c_str());
    replacement.replaced = true;
    if (expected)
        replacement.lateBytes = lateWrites(calls, old.get(), expected->bytes, target.path);
    return replacement;
}

Replacement replace(const std::string& path, std::string_view bytes, const SaveCalls& calls,
                    const ExpectedFile* expected)
{
    if (path.empty())
        fail(path, ENOENT);
    const Target target(path);
    std::optional<Replacement> replacement;
    if (!target.updatedInPlace())
        replacement = replaceByCopy(calls, target, bytes, expected);
    if (!replacement)
        replacement = updateInPlace(calls, target, bytes, expected);
    removeStaleTemporaries(target.folder, target.fileName());
    return *replacement;
}

// Whether the lock taken on `fd` is on the file that `path` names now: a save that renamed
// a new copy over it meanwhile leaves the lock on a file no longer there.
bool lockedFileIsAt(int fd, const std::string& path)
{
    struct stat locked {};
    return ::fstat(fd, &locked) == 0 &&
           FileIdentity{locked.st_dev, locked.st_ino} == identityOf(path);
}

} // namespace

std::string temporaryName(const std::string& fileName, pid_t pid, size_t nameMax)
{
    return temporaryPrefix(fileName, nameMax) + std::to_string(pid) + "." + kPatternTail;
}

void replaceFile(const std::string& path, std::string_view bytes, const SaveCalls& calls)
{
    replace(path, bytes, calls, nullptr);
}

Replacement replaceFile(const std::string& path, std::string_view bytes, const SaveCalls& calls,
                        const ExpectedFile& expected)
{
    return replace(path, bytes, calls, &expected);
}

SaveLock::SaveLock(const std::string& path, std::chrono::milliseconds wait)
{
    std::string resolved;
    try {
        resolved = resolveLinks(path);
    } catch (const IoError&) {
        return; // the save itself refuses the link
    }
    constexpr auto kPoll = std::chrono::milliseconds(5);
    const auto giveUpAt = std::chrono::steady_clock::now() + wait;
    for (;;) {
        FileDescriptor fd(::open(resolved.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK));
        if (!fd.valid())
            return; // missing or unreadable: the save's own read reports it
        if (::flock(fd.get(), LOCK_EX | LOCK_NB) == 0) {
            if (lockedFileIsAt(fd.get(), resolved)) {
                fd_.reset(fd.release());
                return;
            }
            // Replaced while we waited: the next turn locks the file there now.
        } else if (errno != EWOULDBLOCK && errno != EINTR) {
            return; // no locks on this file system
        }
        if (std::chrono::steady_clock::now() >= giveUpAt) {
            taken_ = false;
            return;
        }
        std::this_thread::sleep_for(kPoll);
    }
}

void removeStaleTemporaries(const std::string& path)
{
    if (path.empty())
        return;
    try {
        const std::string resolved = resolveLinks(path);
        removeStaleTemporaries(parentFolder(resolved),
                               std::filesystem::path(resolved).filename().string());
    } catch (const IoError&) {
        // a link that may not be followed: nothing of ours lies beyond it
    }
}

} // namespace nivordo::platform
