// SPDX-FileCopyrightText: The Nivordo developers
// SPDX-License-Identifier: MIT
#pragma once

#include "platform/runtime/file_save.h"

#include <string>
#include <vector>

namespace nivordo {

/// The two lines of "nivordo.ini": the current dictionary's path and the language file's name.
struct Settings {
    std::string dictionaryPath;
    std::string langName;
};

/// The settings file's path for the executable's folder: "nivordo.ini" beside the executable,
/// unless the program is an installed copy (isInstalledFolder()) or that folder is read-only;
/// then "nivordo.ini" in the user's settings folder (platform::userSettingsFolder()).
std::string settingsFilePath(const std::string& executableFolder);

/// The "langs" folder beside the program, where the language files are looked for.
std::string langsFolderOf(const std::string& executableFolder);

/// True when the executable's folder is the program's folder of the installed layout,
/// "<prefix>/lib/nivordo", whatever the prefix: an installed copy never writes under its prefix,
/// also when run by root, who may write there.
bool isInstalledFolder(const std::string& executableFolder);

/// The decision of settingsFilePath() from its inputs: the executable's folder, whether it is
/// read-only, and the values of XDG_CONFIG_HOME and HOME (empty when unset).
std::string chooseSettingsFilePath(const std::string& executableFolder,
                                   bool executableFolderReadOnly, const std::string& xdgConfigHome,
                                   const std::string& home);

/// True when the copy in `executableFolder` keeps what it writes in the user's own folders
/// instead of beside itself: an installed copy, or one whose folder is read-only.
bool keepsFilesInUserFolders(const std::string& executableFolder);

/// True when `folder` exists but new files cannot be made in it: no write or search access,
/// a read-only file system, or something other than a folder. A missing folder is not
/// read-only: the settings stay beside the executable and a write reports the missing folder.
bool isReadOnlyFolder(const std::string& folder);

/// Nothing real comes close; a larger file counts as one that cannot be read.
constexpr size_t kMaxSettingsBytes = size_t(1) << 20;

/// Never fails: a file that cannot be read (missing, larger than kMaxSettingsBytes, or more
/// than the memory left) gives two empty lines, a short one empty ones. A relative dictionary
/// path is made absolute against the working folder now, before a dialog changes that folder.
Settings readSettings(const std::string& path, const platform::SaveCalls& calls);

/// False for a text holding CR, LF or byte 26, which the file's lines cannot carry.
bool fitsOnALine(const std::string& text);

/// A language name or a recent list as the file records it: empty for one that does not fit
/// on a line (fitsOnALine()); the next start then reports the missing language instead of
/// opening another file.
std::string rememberedLine(const std::string& text);

/// Writes both lines. A dictionary path that does not fit on a line leaves the one the file
/// records, byte for byte, so that the next start opens the list remembered before. A
/// settings file in platform::userSettingsFolder() gets its folder created first. Throws
/// IoError.
void writeSettings(const std::string& path, const Settings& settings,
                   const platform::SaveCalls& calls);

/// Writes the dictionary path alone, leaving a file of one line; a path that does not fit on
/// a line leaves the file as it is. As writeSettings() otherwise. Throws IoError.
void writeSettingsFirstLine(const std::string& path, const std::string& dictionaryPath,
                            const platform::SaveCalls& calls);

/// The dictionaries loaded before, newest first, that the Load dialog offers again; at most
/// kMaxRecentLists of them.
constexpr size_t kMaxRecentLists = 10;

/// Where they are kept: "nivordo-recent" beside the settings file at `settingsPath`.
std::string recentListsPath(const std::string& settingsPath);

/// Never fails: a file that cannot be read gives no lists. One path a line; empty lines and
/// lines beyond kMaxRecentLists are left out.
std::vector<std::string> readRecentLists(const std::string& path, const platform::SaveCalls& calls);

/// `lists` with `dictionaryPath` first, not repeated further down, at most kMaxRecentLists. A
/// path that does not fit on a line (fitsOnALine()) leaves `lists` as it is.
std::vector<std::string> withRecentList(std::vector<std::string> lists,
                                        const std::string& dictionaryPath);

/// Writes the lists, each line ended by CR LF, as writeSettings() writes its file. Throws
/// IoError.
void writeRecentLists(const std::string& path, const std::vector<std::string>& lists,
                      const platform::SaveCalls& calls);

} // namespace nivordo
