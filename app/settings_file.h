// SPDX-FileCopyrightText: The Nivordo developers
// SPDX-License-Identifier: MIT
#pragma once

#include <string>

namespace nivordo {

/// The two lines of "nivordo.ini": the current dictionary's path and the language file's name.
struct Settings {
    std::string dictionaryPath;
    std::string langName;
};

/// The settings file's path for the executable's folder.
std::string settingsFilePath(const std::string& executableFolder);

/// Never fails: a file that cannot be read gives two empty lines, a short one empty ones.
Settings readSettings(const std::string& path);

/// Writes both lines. Throws IoError.
void writeSettings(const std::string& path, const Settings& settings);

/// Writes the dictionary path alone, leaving a file of one line. Throws IoError.
void writeSettingsFirstLine(const std::string& path, const std::string& dictionaryPath);

} // namespace nivordo
