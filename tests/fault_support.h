// SPDX-FileCopyrightText: The Nivordo developers
// SPDX-License-Identifier: MIT
#pragma once

// What the fault and hostile-input tests share beyond the common test support: a snapshot
// of what a path names, to show that reading it changed nothing.
#include "tests/test_support.h"

#include <algorithm>
#include <filesystem>
#include <string>
#include <sys/stat.h>
#include <sys/types.h>
#include <vector>

namespace nivordo::faults {

namespace fs = std::filesystem;

using tests::ioErrorOf;
using tests::readBytes;
using tests::TempDir;
using tests::writeBytes;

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
            for (const auto& entry : fs::directory_iterator(path))
                s.listing.push_back(entry.path().filename().string());
            std::sort(s.listing.begin(), s.listing.end());
        }
        return s;
    }
    bool operator==(const Snapshot&) const = default;
};

} // namespace nivordo::faults
