// SPDX-FileCopyrightText: The Nivordo developers
// SPDX-License-Identifier: MIT
#pragma once

#include "tests/support/temp_folder.h"

#include <gtest/gtest.h>

namespace nivordo::test {

/// A GoogleTest test with a fresh temporary folder of its own.
class TempDirTest : public ::testing::Test {
protected:
    TempDir dir;
};

/// The same for a table of rows of type `Row`.
template <typename Row> class TempDirTableTest : public ::testing::TestWithParam<Row> {
protected:
    TempDir dir;
};

} // namespace nivordo::test
