// SPDX-FileCopyrightText: The Nivordo developers
// SPDX-License-Identifier: MIT
#pragma once

#include <string>

namespace nivordo::platform {

/// The value of an environment variable, empty when unset.
std::string environment(const char* name);

/// HOME, or the user database's home folder when HOME is unset or empty.
std::string homeFolder();

/// "<base>/nivordo", where <base> is `xdgValue` (the value of an XDG variable such as
/// XDG_CONFIG_HOME) when that is an absolute path, and `home` + `fallbackUnderHome` otherwise:
/// relative values are invalid by the XDG rules and ignored.
std::string programFolderIn(const std::string& xdgValue, const std::string& home,
                            const std::string& fallbackUnderHome);

/// "<config>/nivordo", where <config> is XDG_CONFIG_HOME when that is an absolute path and
/// HOME + "/.config" otherwise (relative values are invalid by the XDG rules and ignored).
std::string userSettingsFolder(const std::string& xdgConfigHome, const std::string& home);

/// The same for the running process's environment; HOME falls back to the user database.
std::string userSettingsFolder();

/// "<data>/nivordo", where <data> is XDG_DATA_HOME when that is an absolute path and
/// HOME + "/.local/share" otherwise: the user's own copies of the shipped word lists.
std::string userDataFolder(const std::string& xdgDataHome, const std::string& home);

/// The same for the running process's environment.
std::string userDataFolder();

/// "$XDG_STATE_HOME/nivordo", or "~/.local/state/nivordo": the user's state of the program,
/// such as what was chosen for speech.
std::string userStateFolder();

/// userStateFolder(): where an update in place keeps its copy until the new content is on disk.
std::string pendingSavesFolder();

/// The folder that holds the file at `path`: "/" for one at the root, "." for a bare name.
std::string parentFolder(const std::string& path);

/// mkdir -p with the mode that the XDG rules ask for the user's folders (0700). A folder that
/// cannot be made is reported by the cause of the first failure (access denied, read-only
/// file system), not as the missing folder that a later write would find. Throws IoError.
void makeFolders(const std::string& folder);

} // namespace nivordo::platform
