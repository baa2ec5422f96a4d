// SPDX-FileCopyrightText: The Nivordo developers
// SPDX-License-Identifier: MIT
#pragma once

// What the fault and hostile-input tests share: a temporary folder and exact file access
// that does not go through the code under test.
#include "platform/io_error.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <sys/stat.h>
#include <sys/types.h>
#include <vector>

namespace nivordo::faults {

namespace fs = std::filesystem;

/// A unique folder under the system's temporary folder, removed with everything in it.
class FaultDir {
  public:
    FaultDir() {
        std::string pattern = (fs::temp_directory_path() / "nivordo-fault-XXXXXX").string();
        if (::mkdtemp(pattern.data()) == nullptr)
            throw std::runtime_error("cannot create a temporary folder");
        path_ = pattern;
    }
    ~FaultDir() {
        std::error_code ec;
        fs::remove_all(path_, ec);
    }
    FaultDir(const FaultDir&) = delete;
    FaultDir& operator=(const FaultDir&) = delete;

    const fs::path& path() const { return path_; }
    std::string file(std::string_view name) const { return (path_ / name).string(); }

    /// Every name in the folder, hidden ones included, sorted.
    std::vector<std::string> names() const {
        std::vector<std::string> result;
        for (const auto& entry : fs::directory_iterator(path_))
            result.push_back(entry.path().filename().string());
        std::sort(result.begin(), result.end());
        return result;
    }

  private:
    fs::path path_;
};

inline void writeBytes(const std::string& path, std::string_view bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    if (!out.flush())
        throw std::runtime_error("cannot write " + path);
}

inline std::string readBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary | std::ios::ate);
    if (!in)
        throw std::runtime_error("cannot read " + path);
    std::string bytes(static_cast<size_t>(in.tellg()), '\0');
    in.seekg(0);
    if (!in.read(bytes.data(), static_cast<std::streamsize>(bytes.size())))
        throw std::runtime_error("cannot read " + path);
    return bytes;
}

inline std::optional<IoError> ioErrorOf(const std::function<void()>& action) {
    try {
        action();
    } catch (const IoError& error) {
        return error;
    }
    return std::nullopt;
}

/// What a path names, to show that reading it changed nothing.
struct Snapshot {
    bool exists = false;
    mode_t type = 0;
    off_t size = 0;
    std::string bytes;                // small regular files only
    std::vector<std::string> listing; // folders only

    static Snapshot of(const std::string& path) {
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
