// SPDX-FileCopyrightText: The Nivordo developers
// SPDX-License-Identifier: MIT
#include "words/dictionary.h"

#include "platform/io_error.h"
#include "platform/text_encoding.h"
#include "platform/text_file.h"
#include "platform/text_reader.h"

#include <algorithm>
#include <cassert>

namespace nivordo {

namespace {

const IoError& tooManyWords()
{
    static const IoError error(IoError::TooManyWords,
                               "Too many words: a dictionary holds at most " +
                                   std::to_string(WordStore::kTableSize));
    return error;
}

const IoError& tooLarge()
{
    static const IoError error(IoError::TooLarge,
                               "Dictionary too large: a dictionary holds at most " +
                                   std::to_string(WordStore::kMaxFileBytes >> 20) + " MiB");
    return error;
}

} // namespace

void WordStore::readDictionary(const std::string& path, bool skipEmptyLines)
{
    HeldFile.clear();
    parseDictionary(platform::readWholeFile(path, kMaxFileBytes, tooLarge()), skipEmptyLines);
    HeldFile = path;
}

void WordStore::parseDictionary(std::string_view bytes, bool skipEmptyLines)
{
    HeldFile.clear();
    ++Generation;
    // Decided first: entries stored before a failure are shown by the same decision.
    Encoding = platform::decideEncoding(bytes, platform::userLocale());
    TextReader reader(bytes);
    Separator = reader.readChar();
    reader.skipLine();

    int n = 0;
    std::string scratch;
    while (!reader.eof()) {
        const std::string_view line = reader.readLine(scratch);
        reader.skipLine();
        if (skipEmptyLines && line.empty())
            continue;
        // Refuse rather than cut the dictionary short: a later save would destroy the rest.
        if (n == kTableSize)
            throw tooManyWords();
        WordPair& pair = Words[n];
        const size_t at = line.find(Separator);
        if (at == std::string_view::npos) {
            pair[kLeftPart].clear();
            pair[kRightPart].assign(line);
        } else {
            pair[kLeftPart].assign(line.substr(0, at));
            pair[kRightPart].assign(line.substr(at + 1));
        }
        ++n;
    }
    WordCount = n;
}

void WordStore::clearTable()
{
    const int last = std::min(WordCount, kTableSize - 1);
    for (int i = 0; i <= last; ++i)
        Words[i] = WordPair{};
    WordCount = 0;
    HeldFile.clear();
    ++Generation;
}

std::string WordStore::serialize() const
{
    size_t size = 3;
    for (int i = 0; i < WordCount; ++i)
        size += Words[i][kLeftPart].size() + Words[i][kRightPart].size() + 3;
    std::string bytes;
    bytes.reserve(size);
    bytes += Separator;
    bytes += "\r\n";
    for (int i = 0; i < WordCount; ++i) {
        bytes += Words[i][kLeftPart];
        bytes += Separator;
        bytes += Words[i][kRightPart];
        bytes += "\r\n";
    }
    return bytes;
}

void WordStore::writeDictionary(const std::string& path, const platform::SaveCalls& calls) const
{
    platform::replaceFile(path, serialize(), calls);
}

void WordStore::removeEntry(int index)
{
    assert(index >= 0 && index < WordCount);
    std::move(Words.begin() + index + 1, Words.begin() + WordCount, Words.begin() + index);
    Words[WordCount - 1] = WordPair{};
    --WordCount;
    ++Generation;
}

bool mustWriteDictionary(int modifiedFlag, const WordStore& store, const std::string& path)
{
    return modifiedFlag > 0 && !store.HeldFile.empty() && store.HeldFile == path;
}

} // namespace nivordo
