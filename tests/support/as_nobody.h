// SPDX-FileCopyrightText: The Nivordo developers
// SPDX-License-Identifier: MIT
#pragma once

// Root may read and write any file: a test of what a permission stops runs its work as the
// user nobody instead, in a child process, when it runs as root (as in CI).
#include <functional>
#include <grp.h>
#include <stdexcept>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

namespace nivordo::test {

inline constexpr uid_t kNobodyId = 65534;

/// Runs `work` as nobody when this process is root, else in this process; gives its result, a
/// number from 0 to 254.
inline int runAsNobody(const std::function<int()>& work)
{
    if (::geteuid() != 0)
        return work();
    const pid_t child = ::fork();
    if (child == 0) {
        if (::setgroups(0, nullptr) != 0 || ::setgid(kNobodyId) != 0 || ::setuid(kNobodyId) != 0)
            ::_exit(255);
        ::_exit(work());
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    const int result = WIFEXITED(status) ? WEXITSTATUS(status) : 255;
    if (result == 255)
        throw std::runtime_error("the child could not become nobody");
    return result;
}

} // namespace nivordo::test
