// SPDX-FileCopyrightText: The Nivordo developers
// SPDX-License-Identifier: MIT
#pragma once
// Writing a word table to a file of the tests' choosing, as a save writes the list it holds.
#include "platform/runtime/file_save.h"
#include "words/dictionary.h"

#include <string>

namespace nivordo::test {

/// Writes the separator and the valid entries of `store` to `path`, every line ended by CR LF,
/// replacing the file whole. Throws IoError.
inline void writeDictionary(const WordStore& store, const std::string& path,
                            const platform::SaveCalls& calls)
{
    platform::replaceFile(path, store.serialize(), calls);
}

} // namespace nivordo::test
