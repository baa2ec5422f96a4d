// SPDX-FileCopyrightText: The Nivordo developers
// SPDX-License-Identifier: MIT
#include "platform/runtime/io_error.h"

#include <cerrno>
#include <filesystem>
#include <system_error>

namespace nivordo {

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

IoError::Kind kindOf(int err, const std::string& path)
{
    using Kind = IoError::Kind;
    switch (err) {
    case ENOENT:
        return path.empty() || parentFolderExists(path) ? Kind::FileNotFound
                                                        : Kind::InvalidFilename;
    case ENOTDIR:
    case ENAMETOOLONG:
        return Kind::InvalidFilename;
    case EMFILE:
    case ENFILE:
        return Kind::TooManyOpenFiles;
    case EACCES:
    case EPERM:
    case EISDIR:
    case EROFS:
        return Kind::AccessDenied;
    default:
        return Kind::Other;
    }
}

std::string messageOf(IoError::Kind kind, int err)
{
    const std::string english = englishOf(kind);
    return kind == IoError::Kind::Other ? english + std::to_string(err) : english;
}

} // namespace

IoError::IoError(Kind kind) : IoError(kind, englishOf(kind)) {}

IoError::IoError(int err, const std::string& path, Kind kind)
    : std::runtime_error(messageOf(kind, err)), kind_(kind), systemError_(err), path_(path)
{}

IoError IoError::fromErrno(int err, const std::string& path)
{
    return IoError(err, path, kindOf(err, path));
}

std::string IoError::explanation() const
{
    return systemError_ != 0 ? std::system_category().message(systemError_) : std::string();
}

} // namespace nivordo
