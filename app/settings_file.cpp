// SPDX-FileCopyrightText: The Nivordo developers
// SPDX-License-Identifier: MIT
#include "app/settings_file.h"
#include "lang/texts.h"

#include "platform/runtime/file_read.h"
#include "platform/runtime/file_save.h"
#include "platform/runtime/io_error.h"
#include "platform/runtime/text_reader.h"
#include "platform/runtime/user_folders.h"

#include <cerrno>
#include <filesystem>
#include <new>
#include <sys/stat.h>
#include <unistd.h>

namespace nivordo {

namespace {

// Locates, reads and writes two small text files: the settings, and the recent dictionaries kept
// in the same folder. The settings path follows from the executable's folder, and the recent
// lists' path from the settings path. Both are read through one size-limited helper, and an I/O
// error or exhausted memory then gives empty or partial results instead of reaching the caller.
// The writers first prepare the user's settings folder where that is the target, then replace the
// whole file and let its errors out. No state is kept here, so each path lookup asks the file
// system and environment again.
constexpr const char* kFileName = "/nivordo.ini";

std::string readSettingsBytes(const std::string& path, const platform::SaveCalls& calls)
{
    try {
        return platform::readWholeFile(path, kMaxSettingsBytes, calls);
    } catch (const platform::FileTooLarge&) {
        // Turned into an IoError so that the readers' handlers for IoError cover an oversized file
        // too.
        throw textError(IoError::Kind::TooLarge, Text::SettingsTooLarge);
    }
}

// Against the working folder of now; nothing when that folder is gone, as no file can be
// meant then.
std::string absolutePath(const std::string& path)
{
    if (path.empty() || path.starts_with('/'))
        return path;
    std::error_code ec;
    // With /home/u as the working folder, "lists/a.txt" becomes "/home/u/lists/a.txt".
    const std::filesystem::path absolute = std::filesystem::absolute(path, ec);
    return ec ? std::string() : absolute.string();
}

// Only the user's settings folder is made on demand: beside the executable a missing folder
// stays an error, as for any other file the program writes.
void prepareFolder(const std::string& path)
{
    const std::string folder = platform::parentFolder(path);
    // The folders are compared as text, so another spelling of the same folder does not match and
    // nothing is created.
    if (folder == platform::userSettingsFolder())
        platform::makeFolders(folder);
}

} // namespace

bool isInstalledFolder(const std::string& executableFolder)
{
    // The leading slash makes "lib" a whole folder name: "/usr/lib/nivordo" matches,
    // "/opt/mylib/nivordo" does not, nor does a path with a trailing slash.
    return executableFolder.ends_with("/lib/nivordo");
}

std::string chooseSettingsFilePath(const std::string& executableFolder,
                                   bool executableFolderReadOnly, const std::string& xdgConfigHome,
                                   const std::string& home)
{
    if (!executableFolderReadOnly && !isInstalledFolder(executableFolder))
        return executableFolder + kFileName;
    return platform::userSettingsFolder(xdgConfigHome, home) + kFileName;
}

bool isReadOnlyFolder(const std::string& folder)
{
    struct stat st {};
    // These three errors count as a missing folder. Any other, such as a parent that may not be
    // searched, counts as read-only, which sends the settings to the user's folder.
    if (::stat(folder.c_str(), &st) != 0)
        return errno != ENOENT && errno != ENAMETOOLONG && errno != ELOOP;
    if (!S_ISDIR(st.st_mode))
        return true;
    // Making a file in a folder takes both write and search permission, so lacking either is
    // enough.
    return ::access(folder.c_str(), W_OK | X_OK) != 0;
}

bool keepsFilesInUserFolders(const std::string& executableFolder)
{
    return isInstalledFolder(executableFolder) || isReadOnlyFolder(executableFolder);
}

std::string settingsFilePath(const std::string& executableFolder)
{
    return chooseSettingsFilePath(executableFolder, isReadOnlyFolder(executableFolder),
                                  platform::environment("XDG_CONFIG_HOME"), platform::homeFolder());
}

std::string langsFolderOf(const std::string& executableFolder)
{
    return executableFolder + "/langs";
}

Settings readSettings(const std::string& path, const platform::SaveCalls& calls)
{
    try {
        const std::string bytes = readSettingsBytes(path, calls);
        TextReader reader(bytes);
        Settings settings;
        settings.dictionaryPath = absolutePath(reader.readLine());
        // Moves on to the second line; without it the next read would not start at the language
        // name.
        reader.skipLine();
        settings.langName = reader.readLine();
        return settings;
    } catch (const IoError&) {
        // A fresh value, so that a failure halfway never returns a path without its language.
        return {};
    } catch (const std::bad_alloc&) {
        return {};
    }
}

bool fitsOnALine(const std::string& text)
{
    return text.find_first_of("\r\n\x1a") == std::string::npos;
}

std::string rememberedLine(const std::string& text)
{
    return fitsOnALine(text) ? text : std::string();
}

namespace {

// The dictionary path that the settings file at `path` records now, byte for byte.
std::string recordedDictionary(const std::string& path, const platform::SaveCalls& calls)
{
    try {
        return TextReader(readSettingsBytes(path, calls)).readLine();
    } catch (const IoError&) {
        return {};
    } catch (const std::bad_alloc&) {
        return {};
    }
}

} // namespace

void writeSettings(const std::string& path, const Settings& settings,
                   const platform::SaveCalls& calls)
{
    // Must come before the file is replaced, as the old path is read from that same file.
    const std::string dictionary = fitsOnALine(settings.dictionaryPath)
                                       ? settings.dictionaryPath
                                       : recordedDictionary(path, calls);
    prepareFolder(path);
    platform::replaceFile(path, dictionary + "\r\n" + rememberedLine(settings.langName) + "\r\n",
                          calls);
}

void writeSettingsFirstLine(const std::string& path, const std::string& dictionaryPath,
                            const platform::SaveCalls& calls)
{
    if (!fitsOnALine(dictionaryPath))
        return;
    prepareFolder(path);
    // This drops the language line: until writeSettings() writes both again, readSettings()
    // returns an empty langName.
    platform::replaceFile(path, dictionaryPath + "\r\n", calls);
}

std::string recentListsPath(const std::string& settingsPath)
{
    return platform::parentFolder(settingsPath) + "/nivordo-recent";
}

std::vector<std::string> readRecentLists(const std::string& path, const platform::SaveCalls& calls)
{
    // Declared outside the try block, so that paths gathered before memory runs out are still
    // returned.
    std::vector<std::string> lists;
    try {
        const std::string bytes = readSettingsBytes(path, calls);
        TextReader reader(bytes);
        // The limit counts kept paths, not lines read, so blank lines use up none of the ten
        // places.
        while (!reader.eof() && lists.size() < kMaxRecentLists) {
            if (std::string line = reader.readLine(); !line.empty())
                lists.push_back(std::move(line));
            reader.skipLine();
        }
    } catch (const IoError&) {
    } catch (const std::bad_alloc&) {
    }
    return lists;
}

std::vector<std::string> withRecentList(std::vector<std::string> lists,
                                        const std::string& dictionaryPath)
{
    if (dictionaryPath.empty() || !fitsOnALine(dictionaryPath))
        return lists;
    // Erasing first moves a known path to the front instead of doubling it: a, b, c with b gives
    // b, a, c. A new path added to ten makes eleven, and the oldest is cut.
    std::erase(lists, dictionaryPath);
    lists.insert(lists.begin(), dictionaryPath);
    if (lists.size() > kMaxRecentLists)
        lists.resize(kMaxRecentLists);
    return lists;
}

void writeRecentLists(const std::string& path, const std::vector<std::string>& lists,
                      const platform::SaveCalls& calls)
{
    std::string bytes;
    // A path that does not fit becomes an empty line, which readRecentLists() skips.
    for (const std::string& list : lists)
        bytes += rememberedLine(list) + "\r\n";
    prepareFolder(path);
    platform::replaceFile(path, bytes, calls);
}

} // namespace nivordo
