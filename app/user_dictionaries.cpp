// SPDX-FileCopyrightText: The Nivordo developers
// SPDX-License-Identifier: MIT
#include "app/user_dictionaries.h"

#include "app/settings_file.h"
#include "platform/runtime/file_read.h"
#include "platform/runtime/file_save.h"
#include "platform/runtime/io_error.h"
#include "platform/runtime/user_folders.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <set>
#include <sys/stat.h>
#include <unistd.h>

namespace nivordo {

namespace fs = std::filesystem;

namespace {

// A few hundred names at most; a larger file is not ours.
constexpr size_t kMaxRecordBytes = size_t(1) << 16;

// The names of the regular files in `folder`, sorted.
std::set<std::string> listNames(const fs::path& folder)
{
    std::set<std::string> names;
    for (const fs::directory_entry& entry : fs::directory_iterator(folder))
        if (entry.is_regular_file())
            names.insert(entry.path().filename().string());
    return names;
}

// Copies the regular files of `from` into the empty folder `to`.
void copyFiles(const fs::path& from, const fs::path& to)
{
    for (const std::string& name : listNames(from))
        fs::copy_file(from / name, to / name);
}

// The lists offered before, one name a line; nothing when no record was kept yet.
std::optional<std::set<std::string>> readOffered(const std::string& record,
                                                 const platform::SaveCalls& calls)
{
    std::string bytes;
    try {
        bytes = platform::readWholeFile(record, kMaxRecordBytes, calls);
    } catch (const std::exception&) {
        return std::nullopt;
    }
    std::set<std::string> names;
    for (size_t start = 0; start < bytes.size();) {
        const size_t end = std::min(bytes.find('\n', start), bytes.size());
        if (end > start)
            names.insert(bytes.substr(start, end - start));
        start = end + 1;
    }
    return names;
}

// Never fails: without a record, the next start counts every list shipped then as offered.
void writeOffered(const std::string& record, const std::set<std::string>& names,
                  const platform::SaveCalls& calls)
{
    std::string bytes;
    for (const std::string& name : names)
        bytes += name + '\n';
    try {
        platform::replaceFile(record, bytes, calls);
    } catch (const IoError&) {
    }
}

// Copies `from` to `to` unless a file of that name is there already, which stays as it is.
// A copy cut short never stands under the list's name: it is made under a hidden name and
// linked into place, which never replaces a file.
void copyIfMissing(const fs::path& from, const fs::path& to)
{
    const fs::path temporary =
        to.parent_path() / ("." + to.filename().string() + "." + std::to_string(::getpid()));
    fs::copy_file(from, temporary, fs::copy_options::overwrite_existing);
    std::error_code ignored;
    fs::create_hard_link(temporary, to, ignored);
    fs::remove(temporary, ignored);
}

// Brings the lists shipped since the last start into the user's folder: those not named in the
// record. A list the user removed or renamed was offered before and stays away.
void offerNewLists(const fs::path& shippedFolder, const fs::path& userFolder,
                   const std::string& record, const platform::SaveCalls& calls)
{
    const std::set<std::string> shipped = listNames(shippedFolder);
    // A folder made before the record was kept had every list shipped up to now.
    const std::optional<std::set<std::string>> offered = readOffered(record, calls);
    if (!offered) {
        writeOffered(record, shipped, calls);
        return;
    }
    std::set<std::string> now = *offered;
    for (const std::string& name : shipped) {
        if (offered->contains(name))
            continue;
        copyIfMissing(shippedFolder / name, userFolder / name);
        now.insert(name);
    }
    if (now != *offered)
        writeOffered(record, now, calls);
}

bool isFolder(const std::string& path)
{
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

} // namespace

std::string offeredListsRecord(const std::string& userFolder)
{
    return (fs::path(userFolder).parent_path() / "offered-lists").string();
}

bool provideUserDictionaries(const std::string& shippedFolder, const std::string& userFolder,
                             const platform::SaveCalls& calls)
{
    struct stat st {};
    if (::stat(userFolder.c_str(), &st) == 0) {
        if (!S_ISDIR(st.st_mode))
            return false;
        try {
            if (isFolder(shippedFolder))
                offerNewLists(shippedFolder, userFolder, offeredListsRecord(userFolder), calls);
        } catch (const fs::filesystem_error&) {
            // A list that cannot be copied now is offered again at the next start.
        }
        return true;
    }
    // Nothing is made without lists to copy, nor where the folder cannot be.
    if (errno != ENOENT || !isFolder(shippedFolder))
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
        if (::rename(temporary.c_str(), userFolder.c_str()) == 0) {
            writeOffered(offeredListsRecord(userFolder), listNames(shippedFolder), calls);
            return true;
        }
    } catch (const IoError&) {
        return false;
    } catch (const fs::filesystem_error&) {
    }
    std::error_code ignored;
    fs::remove_all(temporary, ignored);
    return isFolder(userFolder);
}

std::string dictionaryFolder(const std::string& executableFolder, const platform::SaveCalls& calls)
{
    const std::string shipped = executableFolder + "/dictionaries";
    if (!keepsFilesInUserFolders(executableFolder))
        return shipped;
    const std::string own = platform::userDataFolder() + "/dictionaries";
    return provideUserDictionaries(shipped, own, calls) ? own : shipped;
}

} // namespace nivordo
