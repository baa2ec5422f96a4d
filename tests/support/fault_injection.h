// SPDX-FileCopyrightText: The Nivordo developers
// SPDX-License-Identifier: MIT
#pragma once

// Fault injection for the save, fault and hostile-input tests: a snapshot of what a path names,
// to show that reading it changed nothing, and the system calls of a save with one of them
// failing on purpose or the process killed or stopped before one, handed to the save as its
// `platform::SaveCalls`, and a file torn by a killed update in place.
#include "platform/runtime/file_save.h"
#include "tests/support/file_bytes.h"
#include "tests/support/temp_folder.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <climits>
#include <csignal>
#include <filesystem>
#include <functional>
#include <optional>
#include <stdexcept>
#include <string>
#include <sys/stat.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace nivordo::test {

/// What a path names, to show that reading it changed nothing.
struct Snapshot {
    bool exists = false;
    mode_t type = 0;
    off_t size = 0;
    std::string bytes;                // small regular files only
    std::vector<std::string> listing; // folders only

    static Snapshot of(const std::string& path)
    {
        Snapshot s;
        struct stat st {};
        if (::lstat(path.c_str(), &st) != 0)
            return s;
        s.exists = true;
        s.type = st.st_mode & S_IFMT;
        if (S_ISREG(st.st_mode)) {
            s.size = st.st_size;
            if (st.st_size <= (1 << 20))
                s.bytes = readBytes(path);
        } else if (S_ISDIR(st.st_mode)) {
            s.listing = namesIn(path);
        }
        return s;
    }
    bool operator==(const Snapshot&) const = default;
};

/// Whether an update in place left a copy in the pending folder `folder`, which stays.
inline bool hasPendingCopy(const std::string& folder)
{
    return std::filesystem::exists(folder) && !namesIn(folder).empty();
}

enum class Call {
    OpenUnnamed,
    OpenNamed,
    OpenExisting,
    Read,
    Write,
    Reserve,
    Truncate,
    Fsync,
    Link,
    Close,
    Rename,
    SetAttribute,
    RemoveAttribute,
    SyncFolder,
    OpenToCompare
};

inline const char* nameOf(Call call)
{
    static const char* const names[] = {
        "open unnamed",     "open named",  "open existing",  "read",  "write",  "reserve",
        "truncate",         "fsync",       "link",           "close", "rename", "set attribute",
        "remove attribute", "sync folder", "open to compare"};
    return names[static_cast<int>(call)];
}

/// The real calls of a save, recorded; one of them may fail with a chosen error, the process
/// may get a signal (a kill, a stop) just before one, and the file system may be made to lack
/// unnamed temporary files or fallocate.
class PlannedCalls final : public platform::SaveCalls {
public:
    struct Failure {
        Call call;
        int occurrence; // 0 for the first call of that kind
        int err;
    };

    std::optional<Failure> failure;
    std::optional<size_t> signalBefore; // `signal` to this process before the call of this index
    int signal = SIGKILL;
    bool unnamedFiles = true;     // false: as on a file system without O_TMPFILE
    bool reserveSupported = true; // false: as on a file system without fallocate
    size_t maxWrite = SIZE_MAX;   // bytes a write takes at most
    bool interruptEveryOtherWrite = false;
    std::string pending; // the pending folder; empty for the real one
    std::chrono::milliseconds lockWaitTime = SaveCalls::lockWait();
    /// The clock that the wait for a lock is measured on: it stands still until a test moves it.
    std::chrono::steady_clock::time_point clockNow{};
    /// Runs before each call with its index and kind: a test's way to act at a chosen moment.
    std::function<void(size_t index, Call call)> before;
    mutable std::vector<Call> calls; // every call made, in order
    mutable int interrupts = 0;

    int openUnnamed(const char* folder, mode_t mode) const override
    {
        if (failsNow(Call::OpenUnnamed))
            return -1;
        if (!unnamedFiles) {
            errno = EOPNOTSUPP;
            return -1;
        }
        return SaveCalls::openUnnamed(folder, mode);
    }
    int openNamed(char* pattern) const override
    {
        return failsNow(Call::OpenNamed) ? -1 : SaveCalls::openNamed(pattern);
    }
    int openExisting(const char* path) const override
    {
        return failsNow(Call::OpenExisting) ? -1 : SaveCalls::openExisting(path);
    }
    ssize_t read(int fd, void* buf, size_t count, off_t offset) const override
    {
        return failsNow(Call::Read) ? -1 : SaveCalls::read(fd, buf, count, offset);
    }
    ssize_t write(int fd, const void* buf, size_t count, off_t offset) const override
    {
        if (interruptEveryOtherWrite && ++interrupts % 2 == 1) {
            errno = EINTR;
            return -1;
        }
        return failsNow(Call::Write) ? -1
                                     : SaveCalls::write(fd, buf, std::min(count, maxWrite), offset);
    }
    int reserve(int fd, off_t offset, off_t length) const override
    {
        if (failsNow(Call::Reserve))
            return -1;
        if (!reserveSupported) {
            errno = EOPNOTSUPP;
            return -1;
        }
        return SaveCalls::reserve(fd, offset, length);
    }
    int truncate(int fd, off_t length) const override
    {
        return failsNow(Call::Truncate) ? -1 : SaveCalls::truncate(fd, length);
    }
    int fsync(int fd) const override { return failsNow(Call::Fsync) ? -1 : SaveCalls::fsync(fd); }
    int link(int fd, const char* to) const override
    {
        return failsNow(Call::Link) ? -1 : SaveCalls::link(fd, to);
    }
    int close(int fd) const override
    {
        // A failing close has still closed the descriptor, as on Linux.
        const bool fail = failsNow(Call::Close);
        const int result = SaveCalls::close(fd);
        if (!fail)
            return result;
        errno = failure->err;
        return -1;
    }
    int rename(const char* from, const char* to) const override
    {
        return failsNow(Call::Rename) ? -1 : SaveCalls::rename(from, to);
    }
    int setAttribute(int fd, const char* name, const void* value, size_t size) const override
    {
        return failsNow(Call::SetAttribute) ? -1 : SaveCalls::setAttribute(fd, name, value, size);
    }
    int removeAttribute(int fd, const char* name) const override
    {
        return failsNow(Call::RemoveAttribute) ? -1 : SaveCalls::removeAttribute(fd, name);
    }
    int syncFolder(const char* folder) const override
    {
        return failsNow(Call::SyncFolder) ? -1 : SaveCalls::syncFolder(folder);
    }
    int openToCompare(const char* path) const override
    {
        return failsNow(Call::OpenToCompare) ? -1 : SaveCalls::openToCompare(path);
    }
    std::string pendingFolder() const override
    {
        return pending.empty() ? SaveCalls::pendingFolder() : pending;
    }
    std::chrono::milliseconds lockWait() const override { return lockWaitTime; }
    std::chrono::steady_clock::time_point now() const override { return clockNow; }

private:
    // True when this call is the one to fail; records it either way.
    bool failsNow(Call call) const
    {
        if (before)
            before(calls.size(), call);
        if (signalBefore && calls.size() == *signalBefore)
            ::kill(::getpid(), signal);
        calls.push_back(call);
        if (!failure || failure->call != call ||
            std::count(calls.begin(), calls.end(), call) != failure->occurrence + 1)
            return false;
        errno = failure->err;
        return true;
    }
};

/// The name of a temporary file that a killed save of `fileName` by the process `pid` left.
inline std::string leftTemporaryName(const std::string& fileName, pid_t pid)
{
    std::string name = platform::temporaryName(fileName, pid, 255);
    name.replace(name.size() - 6, 6, "abc123");
    return name;
}

/// Where leaveKilledUpdate() kills an update in place.
enum class KilledAt {
    BeforeFirstWrite, // the pending copy is on disk, the file still the old one
    BeforeLastWrite,  // the file torn: new bytes up to the last write, old ones after them
};

/// Leaves the file at `path`, which must have a second hard link, as an update in place from
/// `oldBytes` to `newBytes` leaves it when killed at `at`, with its pending copy in `pending`.
/// Gives the calls a whole save makes.
inline std::vector<Call> leaveKilledUpdate(const std::string& path, const std::string& oldBytes,
                                           const std::string& newBytes, const std::string& pending,
                                           KilledAt at)
{
    PlannedCalls learn;
    learn.pending = pending;
    learn.maxWrite = 4096; // several writes, so that the file is torn before the last one
    writeBytes(path, oldBytes);
    platform::replaceFile(path, newBytes, learn);
    writeBytes(path, oldBytes);

    PlannedCalls killing = learn;
    killing.calls.clear();
    // The list's writes follow the pending copy's folder sync; the last three calls are
    // {write, truncate, fsync}.
    const auto copySynced = std::find(learn.calls.begin(), learn.calls.end(), Call::SyncFolder);
    killing.signalBefore = at == KilledAt::BeforeFirstWrite
                               ? static_cast<size_t>(copySynced - learn.calls.begin()) + 1
                               : learn.calls.size() - 3;
    const pid_t child = ::fork();
    if (child < 0)
        throw std::runtime_error("fork failed");
    if (child == 0) {
        try {
            platform::replaceFile(path, newBytes, killing);
        } catch (...) {
        }
        ::_exit(0);
    }
    int status = 0;
    if (::waitpid(child, &status, 0) != child || !WIFSIGNALED(status))
        throw std::runtime_error("the save was not killed");
    const std::string left = readBytes(path);
    if (at == KilledAt::BeforeFirstWrite ? left != oldBytes : left == oldBytes || left == newBytes)
        throw std::runtime_error("the kill did not land where it was meant to");
    return learn.calls;
}

/// The file torn by a kill just before the last write of its update in place.
inline std::vector<Call> leaveTornUpdate(const std::string& path, const std::string& oldBytes,
                                         const std::string& newBytes, const std::string& pending)
{
    return leaveKilledUpdate(path, oldBytes, newBytes, pending, KilledAt::BeforeLastWrite);
}

} // namespace nivordo::test
