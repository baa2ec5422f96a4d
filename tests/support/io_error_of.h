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

} // namespace nivordo::test
