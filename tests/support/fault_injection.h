// SPDX-FileCopyrightText: The Nivordo developers
// SPDX-License-Identifier: MIT
#pragma once

// Fault injection for the save, fault and hostile-input tests: a snapshot of what a path names,
// to show that reading it changed nothing, and the system calls of a save with one of them
// failing on purpose, handed to the save as its `platform::SaveCalls`.
#include "platform/text_file.h"
#include "tests/support/file_bytes.h"
#include "tests/support/temp_folder.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <filesystem>
#include <optional>
#include <string>
#include <sys/stat.h>
#include <sys/types.h>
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

enum class Call {
    OpenUnnamed,
    OpenNamed,
    OpenExisting,
    Write,
    Truncate,
    Fsync,
    Link,
    Close,
    Rename
};

inline const char* nameOf(Call call)
{
    static const char* const names[] = {"open unnamed", "open named", "open existing",
                                        "write",        "truncate",   "fsync",
                                        "link",         "close",      "rename"};
    return names[static_cast<int>(call)];
}

/// The real calls of a save, recorded; one of them may fail with a chosen error, and the file
/// system may be made to lack unnamed temporary files.
class PlannedCalls final : public platform::SaveCalls {
public:
    struct Failure {
        Call call;
        int occurrence; // 0 for the first call of that kind
        int err;
    };

    std::optional<Failure> failure;
    bool unnamedFiles = true;   // false: as on a file system without O_TMPFILE
    size_t maxWrite = SIZE_MAX; // bytes a write takes at most
    bool interruptEveryOtherWrite = false;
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
    ssize_t write(int fd, const void* buf, size_t count) const override
    {
        if (interruptEveryOtherWrite && ++interrupts % 2 == 1) {
            errno = EINTR;
            return -1;
        }
        return failsNow(Call::Write) ? -1 : SaveCalls::write(fd, buf, std::min(count, maxWrite));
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

private:
    // True when this call is the one to fail; records it either way.
    bool failsNow(Call call) const
    {
        calls.push_back(call);
        if (!failure || failure->call != call ||
            std::count(calls.begin(), calls.end(), call) != failure->occurrence + 1)
            return false;
        errno = failure->err;
        return true;
    }
};

} // namespace nivordo::test
