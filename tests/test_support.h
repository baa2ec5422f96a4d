// SPDX-FileCopyrightText: The Nivordo developers
// SPDX-License-Identifier: MIT
#pragma once

#include "platform/io_error.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace nivordo::tests {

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

    /// The names in the folder, hidden ones included, sorted.
    std::vector<std::string> names() const { return namesIn(path_); }

    /// The names in any folder, hidden ones included, sorted.
    static std::vector<std::string> namesIn(const std::filesystem::path& folder)
    {
        std::vector<std::string> result;
        for (const auto& entry : std::filesystem::directory_iterator(folder))
            result.push_back(entry.path().filename().string());
        std::sort(result.begin(), result.end());
        return result;
    }

private:
    std::filesystem::path path_;
};

/// Writes `bytes` exactly, without going through the code under test.
inline void writeBytes(const std::string& path, std::string_view bytes)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    if (!out.flush())
        throw std::runtime_error("cannot write " + path);
}

/// Reads a file's bytes exactly, without going through the code under test.
inline std::string readBytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        throw std::runtime_error("cannot read " + path);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

/// The IoError that `action` throws, or nothing when it returns normally.
template <typename Action> std::optional<IoError> ioErrorOf(Action&& action)
{
    try {
        action();
    } catch (const IoError& error) {
        return error;
    }
    return std::nullopt;
}

/// A test with a fresh temporary folder of its own.
class TempDirTest : public ::testing::Test {
protected:
    TempDir dir;
};

} // namespace nivordo::tests
