// SPDX-FileCopyrightText: The Nivordo developers
// SPDX-License-Identifier: MIT
#include "app/settings_file.h"

#include "platform/io_error.h"
#include "platform/text_file.h"
#include "words/text_reader.h"

namespace nivordo {

std::string settingsFilePath(const std::string& executableFolder)
{
    return executableFolder + "/nivordo.ini";
}

Settings readSettings(const std::string& path)
{
    std::string bytes;
    try {
        bytes = platform::readWholeFile(path);
    } catch (const IoError&) {
        return {};
    }
    TextReader reader(bytes);
    Settings settings;
    settings.dictionaryPath = reader.readLine();
    reader.skipLine();
    settings.langName = reader.readLine();
    return settings;
}

void writeSettings(const std::string& path, const Settings& settings)
{
    platform::replaceFile(path, settings.dictionaryPath + "\r\n" + settings.langName + "\r\n");
}

void writeSettingsFirstLine(const std::string& path, const std::string& dictionaryPath)
{
    platform::replaceFile(path, dictionaryPath + "\r\n");
}

} // namespace nivordo
