// SPDX-FileCopyrightText: The Nivordo developers
// SPDX-License-Identifier: MIT
#include "platform/runtime/overwrite.h"

#include "platform/runtime/io_error.h"

#include <algorithm>

namespace nivordo::platform::detail {

namespace {

// The errors of a file system without fallocate.
bool reserveUnsupported(int err)
{
    return err == EOPNOTSUPP || err == ENOSYS || err == EINVAL;
}

} // namespace

bool reserveGrowth(const SaveCalls& calls, int fd, size_t size, size_t length,
                   const std::string& path)
{
    if (length <= size)
        return true;
    if (calls.reserve(fd, static_cast<off_t>(size), static_cast<off_t>(length - size)) == 0)
        return true;
    if (!reserveUnsupported(errno))
        fail(path);
    return false;
}

void overwrite(const SaveCalls& calls, int fd, size_t size, std::string_view bytes, bool reserved,
               const std::string& path, Changed& changed)
{
    if (!reserved) {
        // The growth goes first and to the disk: it changes no old byte, and a full disk
        // shows here.
        changed = Changed::Length;
        writeAll(calls, fd, bytes.substr(size), static_cast<off_t>(size), path);
        if (calls.fsync(fd) != 0)
            fail(path);
    }
    changed = Changed::Bytes;
    writeAll(calls, fd, bytes, 0, path);
    if (calls.truncate(fd, static_cast<off_t>(bytes.size())) != 0 || calls.fsync(fd) != 0)
        fail(path);
}

bool restore(const SaveCalls& calls, int fd, std::string_view oldBytes, Changed changed,
             const std::string& path)
{
    if (changed == Changed::Nothing)
        return true;
    if (changed == Changed::Bytes) {
        try {
            writeAll(calls, fd, oldBytes, 0, path);
        } catch (const IoError&) {
            return false;
        }
    }
    return calls.truncate(fd, static_cast<off_t>(oldBytes.size())) == 0 && calls.fsync(fd) == 0;
}

// Whether `now` is what overwrite() leaves when it is cut short in an update from `oldBytes`
// to `newBytes`. Its writes go from the first byte on, in order, each of them cut short at most
// once; a growth written first (no fallocate) stands beyond the old end before them; the
// truncate comes last. So the file is new bytes up to some point and old ones after it, up to
// the old length; beyond it only new bytes; as long as the old content while the new one is
// not longer, else between the two lengths. Anything else is another program's change.
bool leftByOverwrite(std::string_view now, std::string_view oldBytes, std::string_view newBytes)
{
    const size_t oldSize = oldBytes.size();
    if (newBytes.size() <= oldSize ? now.size() != oldSize
                                   : now.size() < oldSize || now.size() > newBytes.size())
        return false;
    if (now.size() > oldSize &&
        now.substr(oldSize) != newBytes.substr(oldSize, now.size() - oldSize))
        return false;
    const size_t headSize = std::min(oldSize, newBytes.size());
    const size_t newUpTo = static_cast<size_t>(
        std::mismatch(now.begin(), now.begin() + static_cast<long>(headSize), newBytes.begin())
            .first -
        now.begin());
    return now.substr(newUpTo, oldSize - newUpTo) == oldBytes.substr(newUpTo);
}

} // namespace nivordo::platform::detail
