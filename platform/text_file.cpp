// SPDX-FileCopyrightText: The Nivordo developers
// SPDX-License-Identifier: MIT
#include "platform/text_file.h"

#include "platform/io_error.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <climits>
#include <csignal>
#include <cstdlib>
#include <dirent.h>
#include <fcntl.h>
#include <filesystem>
#include <memory>
#include <random>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>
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
    return ::open(path, O_WRONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
}

ssize_t SaveCalls::write(int fd, const void* buf, size_t count) const
{
    return ::write(fd, buf, count);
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

const SaveCalls& SaveCalls::real()
{
    static const SaveCalls calls;
    return calls;
}

namespace {

using Clock = std::chrono::system_clock;

// A temporary file of a save older than this is left over from a save that was killed.
constexpr auto kStaleAfter = std::chrono::minutes(1);
constexpr int kMaxLinkHops = 40;
constexpr char kPatternTail[] = "XXXXXX";
// Room for any process number in a temporary name: Linux's limit is 2^22.
constexpr size_t kPidDigits = 10;

[[noreturn]] void fail(const std::string& path, int err = errno)
{
    throw IoError::fromErrno(err, path);
}

class FileDescriptor {
public:
    explicit FileDescriptor(int fd) : fd_(fd) {}
    ~FileDescriptor()
    {
        if (fd_ >= 0)
            ::close(fd_);
    }
    FileDescriptor(const FileDescriptor&) = delete;
    FileDescriptor& operator=(const FileDescriptor&) = delete;
    int get() const { return fd_; }
    int release() { return std::exchange(fd_, -1); }

private:
    int fd_;
};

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

// The file a chain of symbolic links finally names, even when that file does not exist yet,
// so that a save replaces the file and not the link.
std::string resolveLinks(std::string path)
{
    for (int hops = 0; hops < kMaxLinkHops; ++hops) {
        struct stat st {};
        if (::lstat(path.c_str(), &st) != 0 || !S_ISLNK(st.st_mode))
            return path;
        const std::string folder = folderOf(path);
        if (!mayFollow(st, folder))
            fail(path, EACCES);
        std::error_code ec;
        const std::filesystem::path target = std::filesystem::read_symlink(path, ec);
        if (ec)
            fail(path, ec.value());
        path = target.is_absolute() ? target.string()
                                    : (std::filesystem::path(folder) / target).string();
    }
    fail(path, ELOOP);
}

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

/// What a save writes to: the file after its links, and what it was before the save.
struct Target {
    std::string path;
    std::string folder;
    bool exists = false;
    struct stat st {};

    explicit Target(const std::string& given) : path(resolveLinks(given)), folder(folderOf(path))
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

    // A new copy renamed into place would be another file: one that the other hard links
    // do not see, that belongs to the user instead of the owner, or that cannot be made.
    bool updatedInPlace() const
    {
        if (!exists)
            return false;
        const bool mayGiveOwner =
            ::geteuid() == 0 || (st.st_uid == ::geteuid() && inGroup(st.st_gid));
        return st.st_nlink > 1 || !mayGiveOwner || !mayWrite(folder);
    }

    mode_t mode() const { return exists ? st.st_mode & 07777 : newFileMode(); }

    std::string fileName() const { return std::filesystem::path(path).filename().string(); }
};

void writeAll(const SaveCalls& calls, int fd, std::string_view bytes, const std::string& path)
{
    while (!bytes.empty()) {
        const ssize_t n = calls.write(fd, bytes.data(), bytes.size());
        if (n < 0) {
            if (errno == EINTR)
                continue;
            fail(path);
        }
        bytes.remove_prefix(static_cast<size_t>(n));
    }
}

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

void fillPattern(std::string& pattern)
{
    static constexpr char kLetters[] =
        "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    static std::minstd_rand random(std::random_device{}());
    std::uniform_int_distribution<size_t> letter(0, sizeof kLetters - 2);
    for (size_t i = pattern.size() - (sizeof kPatternTail - 1); i < pattern.size(); ++i)
        pattern[i] = kLetters[letter(random)];
}

// Gives the unnamed file a free temporary name beside the target.
std::string linkTemporary(const SaveCalls& calls, int fd, const Target& target)
{
    for (;;) {
        std::string name = temporaryPattern(target);
        fillPattern(name);
        if (calls.link(fd, name.c_str()) == 0)
            return name;
        if (errno != EEXIST)
            fail(target.path);
    }
}

// True for the errors of a file system or kernel without unnamed temporary files.
bool unnamedUnsupported(int err)
{
    return err == EOPNOTSUPP || err == EISDIR || err == EINVAL;
}

// An unnamed file gets its name through /proc, which a chroot or a small container may lack.
bool procAvailable()
{
    static const bool available = ::access("/proc/self/fd", X_OK) == 0;
    return available;
}

// True when the file system will not give a file the owner asked for (NFS squashing root,
// file systems without owners): the copy could not be the same file.
bool ownerRefused(int err)
{
    return err == EPERM || err == EINVAL || err == EOPNOTSUPP;
}

// Whether a temporary file of this target's pattern belongs to no running save: it is older
// than any save takes, or, on a local file system, its process is gone. On a network file
// system (no unnamed temporary files) the process number may be another machine's.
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

// A killed save may leave its temporary file; the next save of the same file removes it.
// Failures change nothing worth reporting: the save itself is done.
void removeStaleTemporaries(const Target& target, bool localFileSystem)
{
    const std::string prefix = temporaryPrefix(target.fileName(), nameMaxOf(target.folder));
    std::unique_ptr<DIR, int (*)(DIR*)> folder(::opendir(target.folder.c_str()), ::closedir);
    if (!folder)
        return;
    while (const dirent* entry = ::readdir(folder.get())) {
        const std::string name = entry->d_name;
        if (!name.starts_with(prefix))
            continue;
        const std::string rest = name.substr(prefix.size()); // "<pid>.XXXXXX"
        const size_t dot = rest.find('.');
        if (dot == 0 || dot == std::string::npos || rest.size() - dot != sizeof kPatternTail ||
            rest.find_first_not_of("0123456789") != dot)
            continue;
        const std::string path = target.folder + "/" + name;
        if (isStale(path, rest.substr(0, dot), localFileSystem))
            ::unlink(path.c_str());
    }
}

// Writes over the old content and cuts what is left of it. Not atomic: a crash in the
// middle leaves a mix. Used only where a new copy would not be the same file, as careful
// editors do.
void updateInPlace(const SaveCalls& calls, const Target& target, std::string_view bytes)
{
    FileDescriptor fd(calls.openExisting(target.path.c_str()));
    if (fd.get() < 0)
        fail(target.path);
    struct stat st {};
    if (::fstat(fd.get(), &st) != 0)
        fail(target.path);
    if (!S_ISREG(st.st_mode) || st.st_dev != target.st.st_dev || st.st_ino != target.st.st_ino)
        fail(target.path, EACCES); // swapped since it was looked at
    writeAll(calls, fd.get(), bytes, target.path);
    if (calls.truncate(fd.get(), static_cast<off_t>(bytes.size())) != 0 ||
        calls.fsync(fd.get()) != 0)
        fail(target.path);
    if (calls.close(fd.release()) != 0)
        fail(target.path);
}

enum class Copy { Unnamed, Named, Refused };

// Writes a new copy beside the target and renames it over the target. The copy has no name
// until it is whole where the file system allows that, so a killed save leaves nothing.
// Refused, with nothing changed, when the copy cannot take the target's owner and group:
// it would not be the same file.
Copy replaceByCopy(const SaveCalls& calls, const Target& target, std::string_view bytes)
{
    std::string temp;
    int opened = procAvailable() ? calls.openUnnamed(target.folder.c_str(), 0600) : -1;
    if (opened < 0 && (!procAvailable() || unnamedUnsupported(errno))) {
        temp = temporaryPattern(target);
        opened = calls.openNamed(temp.data());
    }
    if (opened < 0)
        fail(target.path);
    const bool unnamed = temp.empty();
    FileDescriptor fd(opened);
    try {
        writeAll(calls, fd.get(), bytes, target.path);
        // Owner first: changing it clears the set-user-ID and set-group-ID bits.
        if (target.exists && ::fchown(fd.get(), target.st.st_uid, target.st.st_gid) != 0) {
            if (!ownerRefused(errno))
                fail(target.path);
            if (!temp.empty())
                ::unlink(temp.c_str());
            return Copy::Refused;
        }
        if (::fchmod(fd.get(), target.mode()) != 0 || calls.fsync(fd.get()) != 0)
            fail(target.path);
        if (temp.empty())
            temp = linkTemporary(calls, fd.get(), target);
        if (calls.close(fd.release()) != 0)
            fail(target.path);
        if (calls.rename(temp.c_str(), target.path.c_str()) != 0)
            fail(target.path);
    } catch (...) {
        if (!temp.empty())
            ::unlink(temp.c_str());
        throw;
    }
    // Make the rename itself durable; the data are already safe, so a failure here is not one.
    FileDescriptor folder(::open(target.folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (folder.get() >= 0)
        ::fsync(folder.get());
    return unnamed ? Copy::Unnamed : Copy::Named;
}

} // namespace

std::string temporaryName(const std::string& fileName, pid_t pid, size_t nameMax)
{
    return temporaryPrefix(fileName, nameMax) + std::to_string(pid) + "." + kPatternTail;
}

std::string readWholeFile(const std::string& path, size_t limit, const IoError& tooLarge,
                          FileIdentity* identity)
{
    // O_NONBLOCK: opening a pipe with no writer must not wait.
    FileDescriptor fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK));
    if (fd.get() < 0)
        fail(path);
    struct stat st {};
    if (::fstat(fd.get(), &st) != 0)
        fail(path);
    if (!S_ISREG(st.st_mode))
        fail(path, S_ISDIR(st.st_mode) ? EISDIR : EACCES);
    if (static_cast<unsigned long long>(st.st_size) > limit)
        throw tooLarge;
    if (identity)
        *identity = {st.st_dev, st.st_ino};

    std::string bytes;
    // One byte more than the size, so that the read which finds the end needs no new buffer.
    bytes.resize(static_cast<size_t>(st.st_size) + 1);
    size_t filled = 0;
    for (;;) {
        if (filled == bytes.size()) {
            if (filled > limit) // it grew while being read
                throw tooLarge;
            bytes.resize(std::min(bytes.size() * 2, limit + 1));
        }
        const ssize_t n = ::read(fd.get(), bytes.data() + filled, bytes.size() - filled);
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
        throw tooLarge;
    bytes.resize(filled);
    return bytes;
}

void replaceFile(const std::string& path, std::string_view bytes, const SaveCalls& calls)
{
    if (path.empty())
        fail(path, ENOENT);
    const Target target(path);
    // A copy that would not be the same file is refused up front, or by the file system.
    const Copy copy = target.updatedInPlace() ? Copy::Refused : replaceByCopy(calls, target, bytes);
    if (copy == Copy::Refused)
        updateInPlace(calls, target, bytes);
    removeStaleTemporaries(target, copy == Copy::Unnamed);
}

FileIdentity identityOf(const std::string& path)
{
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0)
        return {};
    return {st.st_dev, st.st_ino};
}

} // namespace nivordo::platform
