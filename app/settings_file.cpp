// SPDX-FileCopyrightText: The Nivordo developers
// SPDX-License-Identifier: MIT
#include "app/settings_file.h"

#include "platform/io_error.h"
#include "platform/text_file.h"
#include "words/text_reader.h"

#include <cerrno>
#include <cstdlib>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

namespace nivordo {

namespace {

constexpr const char* kFileName = "/nivordo.ini";

std::string environment(const char* name)
{
    const char* value = std::getenv(name);
    return value ? value : "";
}

std::string homeFolder()
{
    std::string home = environment("HOME");
    if (home.empty()) {
        if (const passwd* user = ::getpwuid(::getuid()); user && user->pw_dir)
            home = user->pw_dir;
    }
    return home;
}

std::string parentFolder(const std::string& path)
{
    const size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash);
}

// mkdir -p with the mode that the XDG rules ask for a configuration folder. Failures are left
// for the write that follows, which reports them as the program's input/output error.
void makeFolders(const std::string& folder)
{
    for (size_t at = folder.find('/', 1);; at = folder.find('/', at + 1)) {
        ::mkdir(folder.substr(0, at).c_str(), 0700);
        if (at == std::string::npos)
            return;
    }
}

// Only the user's settings folder is made on demand: beside the executable a missing folder
// stays an error, as for any other file the program writes.
void prepareFolder(const std::string& path)
{
    const std::string folder = parentFolder(path);
    if (!folder.empty() && folder == userSettingsFolder())
        makeFolders(folder);
}

} // namespace

std::string userSettingsFolder(const std::string& xdgConfigHome, const std::string& home)
{
    const std::string config = xdgConfigHome.starts_with('/') ? xdgConfigHome : home + "/.config";
    return config + "/nivordo";
}

std::string userSettingsFolder()
{
    return userSettingsFolder(environment("XDG_CONFIG_HOME"), homeFolder());
}

bool isInstalledFolder(const std::string& executableFolder)
{
    return executableFolder.ends_with("/lib/nivordo");
}

std::string chooseSettingsFilePath(const std::string& executableFolder,
                                   bool executableFolderReadOnly, const std::string& xdgConfigHome,
                                   const std::string& home)
{
    if (!executableFolderReadOnly && !isInstalledFolder(executableFolder))
        return executableFolder + kFileName;
    return userSettingsFolder(xdgConfigHome, home) + kFileName;
}

bool isReadOnlyFolder(const std::string& folder)
{
    struct stat st {};
    if (::stat(folder.c_str(), &st) != 0)
        return errno != ENOENT && errno != ENAMETOOLONG && errno != ELOOP;
    if (!S_ISDIR(st.st_mode))
        return true;
    return ::access(folder.c_str(), W_OK | X_OK) != 0;
}

std::string settingsFilePath(const std::string& executableFolder)
{
    return chooseSettingsFilePath(executableFolder, isReadOnlyFolder(executableFolder),
                                  environment("XDG_CONFIG_HOME"), homeFolder());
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
    prepareFolder(path);
    platform::replaceFile(path, settings.dictionaryPath + "\r\n" + settings.langName + "\r\n");
}

void writeSettingsFirstLine(const std::string& path, const std::string& dictionaryPath)
{
    prepareFolder(path);
    platform::replaceFile(path, dictionaryPath + "\r\n");
}

} // namespace nivordo
