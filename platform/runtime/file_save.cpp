// SPDX-FileCopyrightText: The Nivordo developers
// SPDX-License-Identifier: MIT
#include "platform/runtime/file_save.h"

#include "platform/runtime/io_error.h"
#include "platform/runtime/save_parts.h"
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
#include <random>
#include <sys/file.h>
#include <sys/statfs.h>
#include <sys/sysmacros.h>
#include <sys/xattr.h>
#include <thread>
#include <vector>

namespace nivordo::platform {

int SaveCalls::openUnnamed(const char* folder, mode_t mode) const
{
    return ::open(folder, O_TMPFILE | O_WRONLY | O_CLOEXEC, mode);
}

int SaveCalls::openNamed(char* pattern) const
{
    return ::mkostemp(pattern, O_CLOEXEC);
}

int SaveCalls::openExisting(const char* path) const
{
    // O_NOFOLLOW: the links were resolved by the rules below and may not be swapped in now.
    return ::open(path, O_RDWR | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
}

ssize_t SaveCalls::read(int fd, void* buf, size_t count, off_t offset) const
{
    return ::pread(fd, buf, count, offset);
}

ssize_t SaveCalls::write(int fd, const void* buf, size_t count, off_t offset) const
{
    return ::pwrite(fd, buf, count, offset);
}

int SaveCalls::reserve(int fd, off_t offset, off_t length) const
{
    return ::fallocate(fd, FALLOC_FL_KEEP_SIZE, offset, length);
}

int SaveCalls::truncate(int fd, off_t length) const
{
    return ::ftruncate(fd, length);
}

int SaveCalls::fsync(int fd) const
{
    return ::fsync(fd);
}

int SaveCalls::link(int fd, const char* to) const
{
    const std::string self = "/proc/self/fd/" + std::to_string(fd);
    return ::linkat(AT_FDCWD, self.c_str(), AT_FDCWD, to, AT_SYMLINK_FOLLOW);
}

int SaveCalls::close(int fd) const
{
    return ::close(fd);
}

int SaveCalls::rename(const char* from, const char* to) const
{
    return ::rename(from, to);
}

int SaveCalls::changeOwner(int fd, uid_t owner, gid_t group) const
{
    return ::fchown(fd, owner, group);
}

int SaveCalls::changeMode(int fd, mode_t mode) const
{
    return ::fchmod(fd, mode);
}

int SaveCalls::syncFolder(const char* folder) const
{
    const detail::FileDescriptor fd(::open(folder, O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    return fd.get() < 0 ? -1 : ::fsync(fd.get());
}

int SaveCalls::setAttribute(int fd, const char* name, const void* value, size_t size) const
{
    return ::fsetxattr(fd, name, value, size, 0);
}

int SaveCalls::removeAttribute(int fd, const char* name) const
{
    return ::fremovexattr(fd, name);
}

int SaveCalls::openToCompare(const char* path) const
{
    return ::open(path, O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
}

std::string SaveCalls::pendingFolder() const
{
    return pendingSavesFolder();
}

std::chrono::milliseconds SaveCalls::lockWait() const
{
    // A save of the largest list takes well under this; a process that holds the lock
    // longer has hung, and the window must not wait for it.
    return std::chrono::seconds(3);
}

const SaveCalls& SaveCalls::real()
{
    static const SaveCalls calls;
    return calls;
}

std::string pendingSavesFolder()
{
    return programFolderIn(environment("XDG_STATE_HOME"), homeFolder(), "/.local/state");
}

namespace detail {

void fail(const std::string& path, int err)
{
    throw IoError::fromErrno(err, path);
}

} // namespace detail

namespace {

using namespace detail;
using Clock = std::chrono::system_clock;

// A temporary file of a save older than this is left over from a save that was killed.
constexpr auto kStaleAfter = std::chrono::minutes(1);
constexpr int kMaxLinkHops = 40;
constexpr char kPatternTail[] = "XXXXXX";
// Room for any process number in a temporary name: Linux's limit is 2^22.
constexpr size_t kPidDigits = 10;

std::string folderOf(const std::string& path)
{
    const std::string folder = std::filesystem::path(path).parent_path().string();
    return folder.empty() ? "." : folder;
}

// The kernel's protected-symlinks rule: in a sticky, world-writable folder such as /tmp, a
// link is followed only when the user or the folder's owner owns it. Saves follow links by
// hand, so they apply the rule themselves, whether or not the system has it switched on.
bool mayFollow(const struct stat& link, const std::string& folder)
{
    struct stat st {};
    if (::stat(folder.c_str(), &st) != 0)
        return false;
    const bool shared = (st.st_mode & S_ISVTX) && (st.st_mode & S_IWOTH);
    return !shared || link.st_uid == ::geteuid() || link.st_uid == st.st_uid;
}

std::vector<std::string> componentsOf(const std::filesystem::path& path)
{
    std::vector<std::string> parts;
    for (const auto& part : path.relative_path())
        if (!part.empty())
            parts.push_back(part.string());
    return parts;
}

} // namespace

namespace detail {

// The file that `given` finally names, with every link on the way followed one component at a
// time, each under the rule above as the kernel does, so that a link planted as a folder of the
// path is caught as well as one at its end. The file need not exist yet: a save replaces the
// file and not a link. What is missing on the way is left for the save's own calls to report.
std::string resolveLinks(const std::string& given)
{
    std::filesystem::path resolved = "/";
    if (!given.starts_with('/')) {
        std::error_code ec;
        resolved = std::filesystem::current_path(ec);
        if (ec)
            fail(given, ENOENT);
    }
    std::vector<std::string> pending = componentsOf(given);
    std::reverse(pending.begin(), pending.end()); // the next component is at the back
    int hops = 0;
    while (!pending.empty()) {
        const std::string part = std::move(pending.back());
        pending.pop_back();
        if (part == ".")
            continue;
        if (part == "..") {
            resolved = resolved.parent_path(); // the folders so far are real ones: no links
            continue;
        }
        const std::filesystem::path next = resolved / part;
        struct stat st {};
        if (::lstat(next.c_str(), &st) != 0) {
            resolved = next;
            for (auto rest = pending.rbegin(); rest != pending.rend(); ++rest)
                resolved /= *rest;
            break;
        }
        if (!S_ISLNK(st.st_mode)) {
            resolved = next;
            continue;
        }
        if (++hops > kMaxLinkHops)
            fail(given, ELOOP);
        if (!mayFollow(st, resolved.string()))
            fail(next.string(), EACCES);
        std::error_code ec;
        const std::filesystem::path target = std::filesystem::read_symlink(next, ec);
        if (ec)
            fail(next.string(), ec.value());
        if (target.is_absolute())
            resolved = "/";
        const std::vector<std::string> parts = componentsOf(target);
        pending.insert(pending.end(), parts.rbegin(), parts.rend());
    }
    return resolved.string();
}

} // namespace detail

namespace {

mode_t newFileMode()
{
    const mode_t mask = ::umask(0);
    ::umask(mask);
    return 0666 & ~mask;
}

bool inGroup(gid_t gid)
{
    if (gid == ::getegid())
        return true;
    std::vector<gid_t> groups(static_cast<size_t>(std::max(::getgroups(0, nullptr), 0)));
    const int n = ::getgroups(static_cast<int>(groups.size()), groups.data());
    return std::find(groups.begin(), groups.begin() + std::max(n, 0), gid) !=
           groups.begin() + std::max(n, 0);
}

bool mayWrite(const std::string& path)
{
    return ::faccessat(AT_FDCWD, path.c_str(), W_OK, AT_EACCESS) == 0;
}

} // namespace

namespace detail {

Target::Target(const std::string& given) : path(resolveLinks(given)), folder(folderOf(path))
{
    if (::stat(path.c_str(), &st) != 0) {
        if (errno != ENOENT)
            fail(path);
        return;
    }
    exists = true;
    if (!S_ISREG(st.st_mode))
        fail(path, S_ISDIR(st.st_mode) ? EISDIR : EACCES);
    if (!mayWrite(path))
        fail(path);
}

// A new copy renamed into place would be another file: one that the other hard links do not
// see, that belongs to the user instead of the owner, or that cannot be made.
bool Target::updatedInPlace() const
{
    if (!exists)
        return false;
    const bool mayGiveOwner = ::geteuid() == 0 || (st.st_uid == ::geteuid() && inGroup(st.st_gid));
    return st.st_nlink > 1 || !mayGiveOwner || !mayWrite(folder);
}

mode_t Target::mode() const
{
    return exists ? st.st_mode & 07777 : newFileMode();
}

std::string Target::fileName() const
{
    return std::filesystem::path(path).filename().string();
}

void writeAll(const SaveCalls& calls, int fd, std::string_view bytes, off_t offset,
              const std::string& path)
{
    while (!bytes.empty()) {
        const ssize_t n = calls.write(fd, bytes.data(), bytes.size(), offset);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            fail(path);
        }
        bytes.remove_prefix(static_cast<size_t>(n));
        offset += n;
    }
}

std::optional<std::string> readAll(const SaveCalls& calls, int fd, size_t size, size_t limit,
                                   const std::string& path)
{
    if (size > limit)
        return std::nullopt;
    // One byte more than the size, so that the read which finds the end needs no new buffer.
    std::string bytes(size + 1, '\0');
    size_t filled = 0;
    for (;;) {
        if (filled == bytes.size()) {
            if (filled > limit) // it grew while being read
                return std::nullopt;
            bytes.resize(std::min(bytes.size() * 2, limit + 1));
        }
        const ssize_t n = calls.read(fd, bytes.data() + filled, bytes.size() - filled,
                                     static_cast<off_t>(filled));
        if (n < 0) {
            if (errno == EINTR)
                continue;
            fail(path);
        }
        if (n == 0)
            break;
        filled += static_cast<size_t>(n);
    }
    if (filled > limit)
        return std::nullopt;
    bytes.resize(filled);
    return bytes;
}

bool procAvailable()
{
    static const bool available = ::access("/proc/self/fd", X_OK) == 0;
    return available;
}

bool unnamedUnsupported(int err)
{
    return err == EOPNOTSUPP || err == EISDIR || err == EINVAL;
}

void fillPattern(std::string& pattern)
{
    static constexpr char kLetters[] =
        "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    static std::minstd_rand random(std::random_device{}());
    std::uniform_int_distribution<size_t> letter(0, sizeof kLetters - 2);
    for (size_t i = pattern.size() - (sizeof kPatternTail - 1); i < pattern.size(); ++i)
        pattern[i] = kLetters[letter(random)];
}

std::string linkUnderFreeName(const SaveCalls& calls, int fd, const std::string& pattern)
{
    for (;;) {
        std::string name = pattern;
        fillPattern(name);
        if (calls.link(fd, name.c_str()) == 0)
            return name;
        if (errno != EEXIST)
            return {};
    }
}

int openIfUnchanged(const SaveCalls& calls, const std::string& path, const ExpectedFile& expected)
{
    FileDescriptor fd(calls.openToCompare(path.c_str()));
    if (!fd.valid()) {
        if (errno == ENOENT || errno == ELOOP) // removed, or a link in its place
            return -1;
        fail(path);
    }
    struct stat st {};
    if (::fstat(fd.get(), &st) != 0)
        fail(path);
    if (!S_ISREG(st.st_mode) || FileIdentity{st.st_dev, st.st_ino} != expected.identity ||
        static_cast<size_t>(st.st_size) != expected.bytes.size())
        return -1;
    const std::optional<std::string> bytes =
        readAll(calls, fd.get(), static_cast<size_t>(st.st_size), expected.bytes.size(), path);
    return bytes == expected.bytes ? fd.release() : -1;
}

} // namespace detail

namespace {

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
            readAll(calls, old, static_cast<size_t>(st.st_size), SIZE_MAX - 1, path);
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
    std::string temp;
    int opened = procAvailable() ? calls.openUnnamed(target.folder.c_str(), 0600) : -1;
    if (opened < 0 && (!procAvailable() || unnamedUnsupported(errno))) {
        temp = temporaryPattern(target);
        opened = calls.openNamed(temp.data());
    }
    if (opened < 0)
        fail(target.path);
    FileDescriptor fd(opened);
    const auto refused = [&temp] {
        if (!temp.empty())
            ::unlink(temp.c_str());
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
            temp = linkUnderFreeName(calls, fd.get(), temporaryPattern(target));
            if (temp.empty())
                fail(target.path);
        }
        if (calls.close(fd.release()) != 0)
            fail(target.path);
        // The last look: writing and flushing the copy took a while.
        if (expected) {
            old.reset(openIfUnchanged(calls, target.path, *expected));
            if (!old.valid()) {
                ::unlink(temp.c_str());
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
            ::unlink(temp.c_str());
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
    struct stat named {};
    return ::fstat(fd, &locked) == 0 && ::stat(path.c_str(), &named) == 0 &&
           locked.st_dev == named.st_dev && locked.st_ino == named.st_ino;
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

SaveLock::SaveLock(const std::string& path, const SaveCalls& calls)
{
    std::string resolved;
    try {
        resolved = resolveLinks(path);
    } catch (const IoError&) {
        return; // the save itself refuses the link
    }
    // Polled, not waited for in the kernel: so the wait has an end.
    constexpr auto kPoll = std::chrono::milliseconds(5);
    const auto giveUpAt = std::chrono::steady_clock::now() + calls.lockWait();
    for (;;) {
        FileDescriptor fd(::open(resolved.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK));
        if (!fd.valid())
            return; // missing or unreadable: the save's own read reports it
        if (::flock(fd.get(), LOCK_EX | LOCK_NB) == 0) {
            if (lockedFileIsAt(fd.get(), resolved)) {
                fd_ = fd.release();
                return;
            }
            // Replaced while we waited: the next turn locks the file there now.
        } else if (errno != EWOULDBLOCK && errno != EINTR) {
            return; // no locks on this file system
        }
        if (std::chrono::steady_clock::now() >= giveUpAt)
            throw IoError::fromCode(IoError::SaveLocked);
        std::this_thread::sleep_for(kPoll);
    }
}

SaveLock::~SaveLock()
{
    if (fd_ >= 0)
        ::close(fd_);
}

void removeStaleTemporaries(const std::string& path)
{
    if (path.empty())
        return;
    try {
        const std::string resolved = resolveLinks(path);
        removeStaleTemporaries(folderOf(resolved),
                               std::filesystem::path(resolved).filename().string());
    } catch (const IoError&) {
        // a link that may not be followed: nothing of ours lies beyond it
    }
}

} // namespace nivordo::platform
