// SPDX-FileCopyrightText: The Nivordo developers
// SPDX-License-Identifier: MIT
#pragma once

// Work that must not outlive a test or touch its process: a save that is killed, mounts in a
// namespace of their own, a lock held by another process. The child reports back in text.
#include "platform/runtime/io_error.h"

#include <csignal>
#include <fcntl.h>
#include <functional>
#include <optional>
#include <sched.h>
#include <stdexcept>
#include <string>
#include <sys/file.h>
#include <sys/mount.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

namespace nivordo::test {

/// Waits for `child` and gives its status.
inline int waitFor(pid_t child)
{
    int status = 0;
    if (::waitpid(child, &status, 0) != child)
        throw std::runtime_error("waitpid failed");
    return status;
}

namespace detail {

// Makes a pipe and forks: both processes hold both ends. Gives what fork gives.
inline pid_t forkWithPipe(int (&ends)[2])
{
    if (::pipe(ends) != 0)
        throw std::runtime_error("pipe failed");
    const pid_t child = ::fork();
    if (child < 0)
        throw std::runtime_error("fork failed");
    return child;
}

} // namespace detail

/// Forks a child that runs `work` and exits with 0 when it gives true, 1 when it gives false or
/// throws; returns once the child is about to run it, so that a test may kill it at any moment.
inline pid_t startChild(const std::function<bool()>& work)
{
    int ready[2];
    const pid_t child = detail::forkWithPipe(ready);
    if (child == 0) {
        ::close(ready[0]);
        if (::write(ready[1], "g", 1) != 1)
            ::_exit(2);
        try {
            ::_exit(work() ? 0 : 1);
        } catch (...) {
            ::_exit(1);
        }
    }
    ::close(ready[1]);
    char go = 0;
    const ssize_t n = ::read(ready[0], &go, 1);
    ::close(ready[0]);
    if (n != 1)
        throw std::runtime_error("the child did not start");
    return child;
}

/// Another process that holds the advisory lock (flock) on the file at `path`, as a hung
/// Nivordo would, from the moment this is made until release() or its end.
class HeldLock {
public:
    explicit HeldLock(const std::string& path)
    {
        int locked[2];
        if (::pipe(locked) != 0)
            throw std::runtime_error("pipe failed");
        holder_ = startChild([&] {
            const int fd = ::open(path.c_str(), O_RDONLY);
            if (fd < 0 || ::flock(fd, LOCK_EX) != 0 || ::write(locked[1], "l", 1) != 1)
                return false;
            ::pause();
            return true;
        });
        char byte = 0;
        const ssize_t n = ::read(locked[0], &byte, 1);
        ::close(locked[0]);
        ::close(locked[1]);
        if (n != 1) {
            release();
            throw std::runtime_error("the holder could not lock the file");
        }
    }
    HeldLock(const HeldLock&) = delete;
    HeldLock& operator=(const HeldLock&) = delete;
    ~HeldLock() { release(); }

    /// Ends the holder, and the lock with it.
    void release()
    {
        if (holder_ < 0)
            return;
        ::kill(holder_, SIGKILL);
        waitFor(holder_);
        holder_ = -1;
    }

private:
    pid_t holder_ = -1;
};

/// The number of a process that has ended, and that no running process has.
inline pid_t endedProcess()
{
    const pid_t child = ::fork();
    if (child < 0)
        throw std::runtime_error("fork failed");
    if (child == 0)
        ::_exit(0);
    waitFor(child);
    return child;
}

/// A save's outcome as a report line: "ok", or the system's error number and the message.
inline std::string describe(const std::optional<IoError>& error)
{
    return error ? std::to_string(error->systemError()) + " " + error->what() : "ok";
}

namespace detail {

// Exit code of a child that could not make its mounts.
constexpr int kNoMounts = 2;

inline std::string reportOf(const std::function<bool()>& prepare,
                            const std::function<std::string()>& body, bool& prepared)
{
    int pipeFds[2];
    const pid_t child = forkWithPipe(pipeFds);
    if (child == 0) {
        ::close(pipeFds[0]);
        if (!prepare())
            ::_exit(kNoMounts);
        std::string report;
        try {
            report = body();
        } catch (const std::exception& error) {
            report = std::string("threw: ") + error.what();
        }
        const ssize_t n = ::write(pipeFds[1], report.data(), report.size());
        ::_exit(n == static_cast<ssize_t>(report.size()) ? 0 : 3);
    }
    ::close(pipeFds[1]);
    std::string report;
    char buffer[512];
    for (ssize_t n; (n = ::read(pipeFds[0], buffer, sizeof buffer)) > 0;)
        report.append(buffer, static_cast<size_t>(n));
    ::close(pipeFds[0]);
    const int status = waitFor(child);
    prepared = !(WIFEXITED(status) && WEXITSTATUS(status) == kNoMounts);
    if (prepared && !(WIFEXITED(status) && WEXITSTATUS(status) == 0))
        throw std::runtime_error("the child died without a report");
    return report;
}

} // namespace detail

/// What `body` returns, run in a forked child.
inline std::string reportFromChild(const std::function<std::string()>& body)
{
    bool prepared = false;
    return detail::reportOf([] { return true; }, body, prepared);
}

/// What `body` returns, run in a child with a mount namespace of its own after `mountThere()`
/// made its mounts there, so that no mount can outlive the test or be seen outside it. Nothing
/// when the mounts could not be made: that needs root with CAP_SYS_ADMIN, which CI has.
inline std::optional<std::string> reportWithPrivateMounts(const std::function<bool()>& mountThere,
                                                          const std::function<std::string()>& body)
{
    bool prepared = false;
    const auto prepare = [&] {
        return ::unshare(CLONE_NEWNS) == 0 &&
               ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0 && mountThere();
    };
    std::string report = detail::reportOf(prepare, body, prepared);
    if (!prepared)
        return std::nullopt;
    return report;
}

} // namespace nivordo::test
