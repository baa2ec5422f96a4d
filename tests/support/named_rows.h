// SPDX-FileCopyrightText: The Nivordo developers
// SPDX-License-Identifier: MIT
#pragma once

// GoogleTest tables whose rows carry a `name`: each test is named after its row, and a failure
// prints the row's name instead of its bytes. A test file says `using test::PrintTo;` in the
// namespace of its row types, so that GoogleTest finds the printer there.
#include <concepts>
#include <ostream>
#include <string>

namespace nivordo::test {

template <typename Row>
concept NamedRow = requires(const Row& row)
{
    {
        row.name
        } -> std::convertible_to<std::string>;
};

template <NamedRow Row> void PrintTo(const Row& row, std::ostream* os)
{
    *os << row.name;
}

/// The name generator of INSTANTIATE_TEST_SUITE_P for a table of named rows.
inline constexpr auto rowName = [](const auto& info) { return std::string(info.param.name); };

} // namespace nivordo::test
