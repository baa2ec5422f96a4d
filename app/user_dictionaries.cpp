// SPDX-FileCopyrightText: The Nivordo developers
// SPDX-License-Identifier: MIT
#include "app/user_dictionaries.h"

#include "app/settings_file.h"
#include "platform/runtime/io_error.h"
#include "platform/runtime/user_folders.h"

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <sys/stat.h>

namespace nivordo {

namespace fs = std::filesystem;

namespace {

// Copies the regular files of `from` into the empty folder `to`.
void copyFiles(const fs::path& from, const fs::path& to)
{
    for (const fs::directory_entry& entry : fs::directory_iterator(from))
        if (entry.is_regular_file())
            fs::copy_file(entry.path(), to / entry.path().filename());
}

} // namespace

bool provideUserDictionaries(const std::string& shippedFolder, const std::string& userFolder)
{
    struct stat st {};
    if (::stat(userFolder.c_str(), &st) == 0)
        return S_ISDIR(st.st_mode);
    // Nothing is made without lists to copy, nor where the folder cannot be.
    if (errno != ENOENT || ::stat(shippedFolder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode))
        return false;
    // Filled under a temporary name and renamed into place: a program stopped half-way, or a
    // second one starting at the same time, never leaves a folder with some lists missing.
    const fs::path target(userFolder);
    std::string temporary = (target.parent_path() / ".dictionaries-XXXXXX").string();
    try {
        platform::makeFolders(target.parent_path().string());
        if (::mkdtemp(temporary.data()) == nullptr)
            return false;
        copyFiles(shippedFolder, temporary);
        if (::rename(temporary.c_str(), userFolder.c_str()) == 0)
            return true;
    } catch (const IoError&) {
        return false;
    } catch (const fs::filesystem_error&) {
    }
    std::error_code ignored;
    fs::remove_all(temporary, ignored);
    return ::stat(userFolder.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

std::string dictionaryFolder(const std::string& executableFolder)
{
    const std::string shipped = executableFolder + "/dictionaries";
    if (!keepsFilesInUserFolders(executableFolder))
        return shipped;
    const std::string own = userDataFolder() + "/dictionaries";
    return provideUserDictionaries(shipped, own) ? own : shipped;
}

} // namespace nivordo
