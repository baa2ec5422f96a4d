// SPDX-FileCopyrightText: The Nivordo developers
// SPDX-License-Identifier: MIT
#pragma once

// Writing new bytes over a file's own, and putting the old ones back: the update in place and
// the finishing of one that a kill cut short. Private to the platform's core.
#include "platform/runtime/system_calls.h"

#include <cstddef>
#include <string>
#include <string_view>

namespace nivordo::platform::detail {

/// What of a file an update in place may have changed so far.
enum class Changed { Nothing, Length, Bytes };

/// Room on the disk for the bytes by which the file open at `fd` grows from `size` to `length`,
/// without changing its size or content; false where the file system has no fallocate, and
/// overwrite() writes the growth first instead. Throws IoError: a full disk fails here.
bool reserveGrowth(const SaveCalls& calls, int fd, size_t size, size_t length,
                   const std::string& path);

/// Writes `bytes` over the file open at `fd`, now `size` bytes long, with its growth reserved by
/// reserveGrowth() when `reserved`. `changed` tells afterwards what may have changed. Throws
/// IoError.
void overwrite(const SaveCalls& calls, int fd, size_t size, std::string_view bytes, bool reserved,
               const std::string& path, Changed& changed);

/// Puts the old content back after overwrite() failed; false when that fails too.
bool restore(const SaveCalls& calls, int fd, std::string_view oldBytes, Changed changed,
             const std::string& path);

/// Whether `now` is what overwrite() leaves when it is cut short in an update from `oldBytes`
/// to `newBytes`; anything else is another program's change.
bool leftByOverwrite(std::string_view now, std::string_view oldBytes, std::string_view newBytes);

} // namespace nivordo::platform::detail
