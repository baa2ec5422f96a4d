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

/// mkdir -p with the mode that the XDG rules ask for the user's folders (0700). A folder that
/// cannot be made is reported by the cause of the first failure (access denied, read-only
/// file system), not as the missing folder that a later write would find. Throws IoError.
void makeFolders(const std::string& folder);

} // namespace nivordo::platform
