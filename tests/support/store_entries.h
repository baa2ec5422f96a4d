// SPDX-FileCopyrightText: The Nivordo developers
// SPDX-License-Identifier: MIT
#pragma once

#include "words/dictionary.h"

#include <string>
#include <utility>
#include <vector>

namespace nivordo::test {

/// One entry of the word table: (left part, right part), in the order the file line has them.
using Entry = std::pair<std::string, std::string>;

/// The valid entries of `store`, in table order.
inline std::vector<Entry> entriesOf(const WordStore& store)
{
    std::vector<Entry> entries;
    for (int i = 0; i < store.WordCount; ++i)
        entries.push_back({store.Words[i][kLeftPart], store.Words[i][kRightPart]});
    return entries;
}

/// Makes `entries` the table of `store`.
inline void setEntries(WordStore& store, const std::vector<Entry>& entries)
{
    for (size_t i = 0; i < entries.size(); ++i)
        store.Words[i] = WordPair{entries[i].second, entries[i].first};
    store.WordCount = static_cast<int>(entries.size());
}

} // namespace nivordo::test
