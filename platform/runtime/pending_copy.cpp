// SPDX-FileCopyrightText: The Nivordo developers
// SPDX-License-Identifier: MIT
#include "platform/runtime/pending_copy.h"

#include "platform/runtime/io_error.h"
#include "platform/runtime/user_folders.h"

#include <charconv>
#include <initializer_list>
#include <sys/file.h>

namespace nivordo::platform::detail {

namespace {

constexpr char kMagic[] = "nivordo unfinished save 1\n";

std::string headerOf(const struct stat& st, const std::string& path, size_t oldSize, size_t newSize)
{
    return kMagic + std::to_string(st.st_dev) + ' ' + std::to_string(st.st_ino) + ' ' +
           std::to_string(path.size()) + ' ' + std::to_string(oldSize) + ' ' +
           std::to_string(newSize) + '\n' + path;
}

// What a folder and a copy have to show alike before they are trusted: the right kind of file,
// ours, and writable by nobody else. Each failure has its own reason.
struct TrustRule {
    bool rightKind;
    Distrust wrongKind, notOwn, shared;
};

Distrust distrust(const struct stat& st, const TrustRule& rule)
{
    if (!rule.rightKind)
        return rule.wrongKind;
    if (st.st_uid != ::geteuid())
        return rule.notOwn;
    return st.st_mode & (S_IWGRP | S_IWOTH) ? rule.shared : Distrust::None;
}

} // namespace

Distrust folderDistrust(const struct stat& st)
{
    return distrust(st, {S_ISDIR(st.st_mode), Distrust::FolderNotFolder, Distrust::FolderNotOwn,
                         Distrust::FolderShared});
}

Distrust copyDistrust(const struct stat& st)
{
    return distrust(st, {S_ISREG(st.st_mode), Distrust::CopyNotRegular, Distrust::CopyNotOwn,
                         Distrust::CopyShared});
}

Distrust folderDistrust(const std::string& folder)
{
    struct stat st {};
    return ::lstat(folder.c_str(), &st) != 0 ? Distrust::None : folderDistrust(st);
}

std::optional<PendingUpdate> parsePending(const std::string& bytes)
{
    const std::string_view text(bytes);
    if (!text.starts_with(kMagic))
        return std::nullopt;
    const char* at = text.data() + sizeof kMagic - 1;
    const char* end = text.data() + text.size();
    unsigned long long numbers[5] = {};
    for (unsigned long long& number : numbers) {
        const auto [next, error] = std::from_chars(at, end, number);
        if (error != std::errc() || next == end || (*next != ' ' && *next != '\n'))
            return std::nullopt;
        at = next + 1;
    }
    const auto [device, inode, pathSize, oldSize, newSize] = numbers;
    if (static_cast<unsigned long long>(end - at) != pathSize + oldSize + newSize)
        return std::nullopt;
    return PendingUpdate{static_cast<dev_t>(device), static_cast<ino_t>(inode),
                         std::string(at, pathSize), std::string(at + pathSize, oldSize),
                         std::string(at + pathSize + oldSize, newSize)};
}

PendingCopy::PendingCopy(const SaveCalls& calls, const Target& target, std::string_view oldBytes,
                         std::string_view newBytes)
    : calls_(calls), folder_(calls.pendingFolder())
{
    makeFolders(folder_);
    // A copy in a folder that is not the user's alone would be ignored by the next start,
    // and would show the list to others.
    if (folderDistrust(folder_) != Distrust::None)
        fail(folder_, EACCES);
    const std::string pattern = folder_ + "/" + kPendingPrefix + "XXXXXX";
    fd_.reset(openNewFile(calls, folder_, pattern, name_));
    if (!fd_.valid())
        fail(folder_);
    try {
        write(pattern, {headerOf(target.st, target.path, oldBytes.size(), newBytes.size()),
                        oldBytes, newBytes});
    } catch (...) {
        discard();
        throw;
    }
}

void PendingCopy::discard()
{
    if (!name_.empty())
        calls_.remove(name_.c_str());
    fd_.reset(-1);
}

void PendingCopy::write(const std::string& pattern, std::initializer_list<std::string_view> parts)
{
    // The lock tells another start that this save still runs. Without locks (a network
    // file system without them) a start may finish it too: with the same bytes.
    ::flock(fd_.get(), LOCK_EX);
    struct stat st {};
    // A named copy is seen before it is locked: a start may have taken it for a killed one.
    if (!name_.empty() && (::fstat(fd_.get(), &st) != 0 || st.st_nlink == 0))
        fail(folder_, ENOENT);
    off_t offset = 0;
    for (const std::string_view part : parts) {
        writeAll(calls_, fd_.get(), part, offset, folder_);
        offset += static_cast<off_t>(part.size());
    }
    if (calls_.fsync(fd_.get()) != 0)
        fail(folder_);
    if (name_.empty() && (name_ = linkUnderFreeName(calls_, fd_.get(), pattern)).empty())
        fail(folder_);
    if (calls_.syncFolder(folder_.c_str()) != 0)
        fail(folder_);
}

} // namespace nivordo::platform::detail
