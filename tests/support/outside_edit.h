// SPDX-FileCopyrightText: The Nivordo developers
// SPDX-License-Identifier: MIT
#pragma once

// What another program does to a word list while Nivordo holds it.
#include "tests/support/file_bytes.h"

#include <filesystem>
#include <string>
#include <string_view>

namespace nivordo::test {

/// An editor that saves by writing a new file and renaming it over the old one: the name then
/// names another file.
inline void replaceByRename(const std::string& path, std::string_view bytes)
{
    const std::string written = path + ".editor";
    writeBytes(written, bytes);
    std::filesystem::rename(written, path);
}

/// An editor that writes over the same file: the name still names the same file.
inline void rewriteInPlace(const std::string& path, std::string_view bytes)
{
    writeBytes(path, bytes);
}

} // namespace nivordo::test
