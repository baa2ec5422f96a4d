// SPDX-FileCopyrightText: The Nivordo developers
// SPDX-License-Identifier: MIT
#include "platform/runtime/user_folders.h"

#include "platform/runtime/io_error.h"

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

namespace nivordo::platform {

// Turns the environment and the user database into the program's per-user paths, and creates
// folders on request. The path functions only build strings, reading the environment afresh on
// each call; the folder they name may not exist until makeFolders has run on it.
std::string environment(const char* name)
{
    const char* value = std::getenv(name);
    return value ? value : "";
}

std::string homeFolder()
{
    std::string home = environment("HOME");
    if (home.empty()) {
        // The entry lives in storage that a later lookup may overwrite, so its path is copied at
        // once. With no entry either, the result stays empty.
        if (const passwd* user = ::getpwuid(::getuid()); user && user->pw_dir)
            home = user->pw_dir;
    }
    return home;
}

std::string programFolderIn(const std::string& xdgValue, const std::string& home,
                            const std::string& fallbackUnderHome)
{
    // With home "/home/u" and fallback "/.config", a value of "conf" or "" gives
    // "/home/u/.config".
    const std::string base = xdgValue.starts_with('/') ? xdgValue : home + fallbackUnderHome;
    return base + "/nivordo";
}

std::string userSettingsFolder(const std::string& xdgConfigHome, const std::string& home)
{
    return programFolderIn(xdgConfigHome, home, "/.config");
}

std::string userSettingsFolder()
{
    return userSettingsFolder(environment("XDG_CONFIG_HOME"), homeFolder());
}

std::string userDataFolder(const std::string& xdgDataHome, const std::string& home)
{
    return programFolderIn(xdgDataHome, home, "/.local/share");
}

std::string userDataFolder()
{
    return userDataFolder(environment("XDG_DATA_HOME"), homeFolder());
}

std::string userStateFolder()
{
    return programFolderIn(environment("XDG_STATE_HOME"), homeFolder(), "/.local/state");
}

std::string pendingSavesFolder()
{
    return userStateFolder();
}

std::string parentFolder(const std::string& path)
{
    const std::string folder = std::filesystem::path(path).parent_path().string();
    return folder.empty() ? "." : folder;
}

void makeFolders(const std::string& folder)
{
    int firstError = 0;
    // Starting at 1 skips the root slash: "/a/b" makes "/a", then, at npos, the whole path.
    for (size_t at = folder.find('/', 1);; at = folder.find('/', at + 1)) {
        if (::mkdir(folder.substr(0, at).c_str(), 0700) != 0 && errno != EEXIST && !firstError)
            firstError = errno;
        if (at == std::string::npos)
            break;
    }
    struct stat st {};
    // An earlier failure, such as a refused mkdir on an existing parent, is forgiven if the folder
    // is there in the end.
    if (firstError && (::stat(folder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)))
        throw IoError::fromErrno(firstError, folder);
}

} // namespace nivordo::platform
