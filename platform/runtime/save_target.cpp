// SPDX-FileCopyrightText: The Nivordo developers
// SPDX-License-Identifier: MIT
#include "platform/runtime/save_target.h"

#include "platform/runtime/user_folders.h"

#include <algorithm>
#include <fcntl.h>
#include <filesystem>
#include <optional>
#include <vector>

namespace nivordo::platform::detail {

namespace {

constexpr int kMaxLinkHops = 40;

// The kernel's protected-symlinks rule: in a sticky, world-writable folder such as /tmp, a
// link is followed only when the user or the folder's owner owns it. Saves follow links by
// hand, so they apply the rule themselves, whether or not the system has it switched on.
bool mayFollow(const struct stat& link, const std::string& folder)
{
    struct stat st {};
    if (::stat(folder.c_str(), &st) != 0)
        return false;
    const bool shared = (st.st_mode & S_ISVTX) && (st.st_mode & S_IWOTH);
    return !shared || link.st_uid == ::geteuid() || link.st_uid == st.st_uid;
}

std::vector<std::string> componentsOf(const std::filesystem::path& path)
{
    std::vector<std::string> parts;
    for (const auto& part : path.relative_path())
        if (!part.empty())
            parts.push_back(part.string());
    return parts;
}

mode_t newFileMode()
{
    const mode_t mask = ::umask(0);
    ::umask(mask);
    return 0666 & ~mask;
}

bool inGroup(gid_t gid)
{
    if (gid == ::getegid())
        return true;
    std::vector<gid_t> groups(static_cast<size_t>(std::max(::getgroups(0, nullptr), 0)));
    const int n = ::getgroups(static_cast<int>(groups.size()), groups.data());
    return std::find(groups.begin(), groups.begin() + std::max(n, 0), gid) !=
           groups.begin() + std::max(n, 0);
}

bool mayWrite(const std::string& path)
{
    return ::faccessat(AT_FDCWD, path.c_str(), W_OK, AT_EACCESS) == 0;
}

} // namespace

// The file that `given` finally names, with every link on the way followed one component at a
// time, each under the rule above as the kernel does, so that a link planted as a folder of the
// path is caught as well as one at its end. The file need not exist yet: a save replaces the
// file and not a link. What is missing on the way is left for the save's own calls to report.
std::string resolveLinks(const std::string& given)
{
    std::filesystem::path resolved = "/";
    if (!given.starts_with('/')) {
        std::error_code ec;
        resolved = std::filesystem::current_path(ec);
        if (ec)
            fail(given, ENOENT);
    }
    std::vector<std::string> pending = componentsOf(given);
    std::reverse(pending.begin(), pending.end()); // the next component is at the back
    int hops = 0;
    while (!pending.empty()) {
        const std::string part = std::move(pending.back());
        pending.pop_back();
        if (part == ".")
            continue;
        if (part == "..") {
            resolved = resolved.parent_path(); // the folders so far are real ones: no links
            continue;
        }
        const std::filesystem::path next = resolved / part;
        struct stat st {};
        if (::lstat(next.c_str(), &st) != 0) {
            resolved = next;
            for (auto rest = pending.rbegin(); rest != pending.rend(); ++rest)
                resolved /= *rest;
            break;
        }
        if (!S_ISLNK(st.st_mode)) {
            resolved = next;
            continue;
        }
        if (++hops > kMaxLinkHops)
            fail(given, ELOOP);
        if (!mayFollow(st, resolved.string()))
            fail(next.string(), EACCES);
        std::error_code ec;
        const std::filesystem::path target = std::filesystem::read_symlink(next, ec);
        if (ec)
            fail(next.string(), ec.value());
        if (target.is_absolute())
            resolved = "/";
        const std::vector<std::string> parts = componentsOf(target);
        pending.insert(pending.end(), parts.rbegin(), parts.rend());
    }
    return resolved.string();
}

Target::Target(const std::string& given) : path(resolveLinks(given)), folder(parentFolder(path))
{
    if (::stat(path.c_str(), &st) != 0) {
        if (errno != ENOENT)
            fail(path);
        return;
    }
    exists = true;
    if (!S_ISREG(st.st_mode))
        fail(path, S_ISDIR(st.st_mode) ? EISDIR : EACCES);
    if (!mayWrite(path))
        fail(path);
}

// A new copy renamed into place would be another file: one that the other hard links do not
// see, that belongs to the user instead of the owner, or that cannot be made.
bool Target::updatedInPlace() const
{
    if (!exists)
        return false;
    const bool mayGiveOwner = ::geteuid() == 0 || (st.st_uid == ::geteuid() && inGroup(st.st_gid));
    return st.st_nlink > 1 || !mayGiveOwner || !mayWrite(folder);
}

mode_t Target::mode() const
{
    return exists ? st.st_mode & 07777 : newFileMode();
}

std::string Target::fileName() const
{
    return std::filesystem::path(path).filename().string();
}

int openIfUnchanged(const SaveCalls& calls, const std::string& path, const ExpectedFile& expected)
{
    FileDescriptor fd(calls.openToCompare(path.c_str()));
    if (!fd.valid()) {
        if (errno == ENOENT || errno == ELOOP) // removed, or a link in its place
            return -1;
        fail(path);
    }
    struct stat st {};
    if (::fstat(fd.get(), &st) != 0)
        fail(path);
    if (!S_ISREG(st.st_mode) || FileIdentity{st.st_dev, st.st_ino} != expected.identity ||
        static_cast<size_t>(st.st_size) != expected.bytes.size())
        return -1;
    const std::optional<std::string> bytes =
        readAll(calls, fd.get(), static_cast<size_t>(st.st_size), expected.bytes.size(), path);
    return bytes == expected.bytes ? fd.release() : -1;
}

} // namespace nivordo::platform::detail
