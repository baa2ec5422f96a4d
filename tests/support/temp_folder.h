// SPDX-FileCopyrightText: The Nivordo developers
// SPDX-License-Identifier: MIT
#pragma once

// The one temporary folder of the tests, for the core tests and the window tests alike: the
// window tests hand it to the main window as the executable's folder.
#include "tests/support/file_bytes.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace nivordo::test {

/// The names in a folder, hidden ones included, sorted.
inline std::vector<std::string> namesIn(const std::filesystem::path& folder)
{
    std::vector<std::string> result;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        result.push_back(entry.path().filename().string());
    std::sort(result.begin(), result.end());
    return result;
}

/// A unique folder under the system's temporary folder, removed with everything in it.
class TempDir {
public:
    TempDir()
    {
        std::string pattern =
            (std::filesystem::temp_directory_path() / "nivordo-test-XXXXXX").string();
        if (::mkdtemp(pattern.data()) == nullptr)
            throw std::runtime_error("cannot create a temporary folder");
        path_ = pattern;
    }
    ~TempDir()
    {
        std::error_code ec;
        std::filesystem::remove_all(path_, ec);
    }
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const std::filesystem::path& path() const { return path_; }

    /// The full path of `name` inside the folder, as the core takes paths.
    std::string file(std::string_view name) const { return (path_ / name).string(); }

    /// Writes `bytes` (any contiguous chars: std::string, QByteArray, ...) to `name`, making the
    /// folders on the way; returns the file's full path.
    template <typename Bytes> std::string write(std::string_view name, const Bytes& bytes) const
    {
        const std::string path = file(name);
        std::filesystem::create_directories(std::filesystem::path(path).parent_path());
        writeBytes(path, std::string_view(std::data(bytes), std::size(bytes)));
        return path;
    }
    std::string write(std::string_view name, const char* bytes) const
    {
        return write(name, std::string_view(bytes));
    }

    /// The bytes of `name`, as a std::string or as any type built from (data, size).
    template <typename Bytes = std::string> Bytes read(std::string_view name) const
    {
        const std::string bytes = readBytes(file(name));
        return Bytes(bytes.data(), static_cast<typename Bytes::size_type>(bytes.size()));
    }

    /// Whether `name` exists in the folder, whatever it is.
    bool has(std::string_view name) const
    {
        std::error_code ec;
        return std::filesystem::symlink_status(path_ / name, ec).type() !=
               std::filesystem::file_type::not_found;
    }

    /// The names in the folder, hidden ones included, sorted.
    std::vector<std::string> names() const { return namesIn(path_); }

private:
    std::filesystem::path path_;
};

} // namespace nivordo::test
