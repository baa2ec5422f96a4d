// SPDX-FileCopyrightText: The Nivordo developers
// SPDX-License-Identifier: MIT
#include "platform/runtime/io_error.h"

#include <cerrno>
#include <filesystem>
#include <system_error>

namespace nivordo {

IoError IoError::fromCode(int code)
{
    switch (code) {
    case FileNotFound:
        return {code, "File not found"};
    case InvalidFilename:
        return {code, "Invalid filename"};
    case TooManyOpenFiles:
        return {code, "Too many open files"};
    case AccessDenied:
        return {code, "File access denied"};
    case SaveLocked:
        return {code, "Another save holds this list: nothing was written"};
    case KeptChanging:
        return {code, "The list kept changing during the save: try again"};
    default:
        return {code, "I/O error " + std::to_string(code)};
    }
}

namespace {

// Linux says ENOENT both for a missing file and for a missing folder on its path;
// the folder is what the user has to fix in the second case.
bool parentFolderExists(const std::string& path)
{
    const std::filesystem::path parent = std::filesystem::path(path).parent_path();
    if (parent.empty())
        return true;
    std::error_code ec;
    return std::filesystem::is_directory(parent, ec);
}

} // namespace

IoError IoError::ofErrno(int err, const std::string& path)
{
    switch (err) {
    case ENOENT:
        return fromCode(path.empty() || parentFolderExists(path) ? FileNotFound : InvalidFilename);
    case ENOTDIR:
    case ENAMETOOLONG:
        return fromCode(InvalidFilename);
    case EMFILE:
    case ENFILE:
        return fromCode(TooManyOpenFiles);
    case EACCES:
    case EPERM:
    case EISDIR:
    case EROFS:
        return fromCode(AccessDenied);
    default:
        // Not through fromCode: errno values such as EIO (5) would be taken for table codes.
        return {err, "I/O error " + std::to_string(err)};
    }
}

IoError IoError::fromErrno(int err, const std::string& path)
{
    IoError error = ofErrno(err, path);
    error.path_ = path;
    error.explanation_ = std::system_category().message(err);
    return error;
}

} // namespace nivordo
