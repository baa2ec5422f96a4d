// SPDX-FileCopyrightText: The Nivordo developers
// SPDX-License-Identifier: MIT
#pragma once

#include "platform/runtime/io_error.h"

#include <optional>

namespace nivordo::test {

/// The IoError that `action` throws, or nothing when it returns normally.
template <typename Action> std::optional<IoError> ioErrorOf(Action&& action)
{
    try {
        action();
    } catch (const IoError& error) {
        return error;
    }
    return std::nullopt;
}

/// What `action` did, as the exit code of a child process that ran it: 0 when it returned
/// normally, else 1 and up by the kind of its IoError; kindOfExit() reads it back.
template <typename Action> int exitCodeOf(Action&& action)
{
    const std::optional<IoError> error = ioErrorOf(action);
    return error ? 1 + int(error->kind()) : 0;
}

inline std::optional<IoError::Kind> kindOfExit(int exitCode)
{
    return exitCode == 0 ? std::nullopt : std::optional(IoError::Kind(exitCode - 1));
}

} // namespace nivordo::test
