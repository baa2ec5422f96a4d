// SPDX-FileCopyrightText: The Nivordo developers
// SPDX-License-Identifier: MIT
#include "platform/text_file.h"

#include "platform/io_error.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

namespace nivordo::platform {

SaveCalls& saveCalls()
{
    static SaveCalls calls{::write, ::fsync, ::rename, ::close};
    return calls;
}

namespace {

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

// Follows a chain of symbolic links to the file they finally name, even when that file does
// not exist yet, so that a save replaces the file and not the link.
std::string resolveLinks(std::string path)
{
    for (int hops = 0; hops < 40; ++hops) {
        struct stat st {};
        if (::lstat(path.c_str(), &st) != 0 || !S_ISLNK(st.st_mode))
            return path;
        std::error_code ec;
        const std::filesystem::path target = std::filesystem::read_symlink(path, ec);
        if (ec)
            return path;
        path = target.is_absolute() ? target.string()
                                    : (std::filesystem::path(path).parent_path() / target).string();
    }
    fail(path, ELOOP);
}

mode_t newFileMode()
{
    const mode_t mask = ::umask(0);
    ::umask(mask);
    return 0666 & ~mask;
}

// The mode the replacement gets: the old file's, or what a newly created file would get.
// A target that the user may not write stays refused, as overwriting it in place would be.
mode_t modeForTarget(const std::string& target)
{
    struct stat st {};
    if (::stat(target.c_str(), &st) != 0) {
        if (errno == ENOENT)
            return newFileMode();
        fail(target);
    }
    if (S_ISDIR(st.st_mode))
        fail(target, EISDIR);
    if (::access(target.c_str(), W_OK) != 0)
        fail(target);
    return st.st_mode & 07777;
}

void writeAll(int fd, std::string_view bytes, const std::string& path)
{
    while (!bytes.empty()) {
        const ssize_t n = saveCalls().write(fd, bytes.data(), bytes.size());
        if (n < 0) {
            if (errno == EINTR)
                continue;
            fail(path);
        }
        bytes.remove_prefix(static_cast<size_t>(n));
    }
}

} // namespace

std::string readWholeFile(const std::string& path)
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

    std::string bytes;
    // One byte more than the size, so that the read which finds the end needs no new buffer.
    bytes.resize(static_cast<size_t>(st.st_size) + 1);
    size_t filled = 0;
    for (;;) {
        if (filled == bytes.size())
            bytes.resize(bytes.size() * 2);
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
    bytes.resize(filled);
    return bytes;
}

void replaceFile(const std::string& path, std::string_view bytes)
{
    if (path.empty())
        fail(path, ENOENT);
    const std::string target = resolveLinks(path);
    const mode_t mode = modeForTarget(target);

    const std::filesystem::path targetPath(target);
    // Built in steps: GCC 12 at -O2 takes `"." + string&&` for an overlapping copy (-Wrestrict).
    std::string tempName = ".";
    tempName += targetPath.filename().string();
    tempName += ".XXXXXX";
    std::string temp = (targetPath.parent_path() / tempName).string();
    FileDescriptor fd(::mkostemp(temp.data(), O_CLOEXEC));
    if (fd.get() < 0)
        fail(target);
    try {
        writeAll(fd.get(), bytes, target);
        if (::fchmod(fd.get(), mode) != 0 || saveCalls().fsync(fd.get()) != 0)
            fail(target);
        if (saveCalls().close(fd.release()) != 0)
            fail(target);
        if (saveCalls().rename(temp.c_str(), target.c_str()) != 0)
            fail(target);
    } catch (...) {
        ::unlink(temp.c_str());
        throw;
    }
    // Make the rename itself durable; the data are already safe, so a failure here is not one.
    FileDescriptor folder(
        ::open(targetPath.parent_path().empty() ? "." : targetPath.parent_path().c_str(),
               O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (folder.get() >= 0)
        ::fsync(folder.get());
}

} // namespace nivordo::platform
