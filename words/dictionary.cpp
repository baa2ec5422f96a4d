// SPDX-FileCopyrightText: The Nivordo developers
// SPDX-License-Identifier: MIT
#include "words/dictionary.h"

#include "lang/texts.h"
#include "platform/runtime/file_read.h"
#include "platform/runtime/file_save.h"
#include "platform/runtime/io_error.h"
#include "platform/runtime/text_encoding.h"
#include "platform/runtime/text_reader.h"

#include <algorithm>
#include <cctype>
#include <chrono>
#include <optional>
#include <stdexcept>
#include <string>
#include <utility>

namespace nivordo {

namespace {

const IoError& tooManyWords()
{
    static const IoError error = textError(IoError::Kind::TooManyWords, Text::TooManyWords,
                                           std::to_string(WordStore::kTableSize));
    return error;
}

// The bytes of a dictionary file, refusing one larger than any real word list.
std::string readDictionaryBytes(const std::string& path, const platform::SaveCalls& calls,
                                platform::FileIdentity& identity)
{
    try {
        return platform::readWholeFile(path, WordStore::kMaxFileBytes, calls, &identity);
    } catch (const platform::FileTooLarge&) {
        throw textError(IoError::Kind::TooLarge, Text::DictionaryTooLarge,
                        std::to_string(WordStore::kMaxFileBytes >> 20));
    }
}

const IoError& utf16()
{
    static const IoError error = textError(IoError::Kind::Utf16, Text::Utf16Dictionary);
    return error;
}

// A UTF-16 byte-order mark, little or big endian. Every other byte of such a file is 0: read
// as bytes it gives blank cards, and a save would leave a file no program can read.
bool startsAsUtf16(std::string_view bytes)
{
    return bytes.starts_with("\xFF\xFE") || bytes.starts_with("\xFE\xFF");
}

// How often a save merges again with a list that another program keeps changing under it: an
// appender that adds a line every few milliseconds may outpace a few attempts, each of which
// flushes the list to disk.
constexpr int kSaveAttempts = 20;

// How long the last save of a run waits for another Nivordo's: a save of the largest list
// takes less, and the program must end within a second or two of a session's end.
constexpr auto kLastTurnWait = std::chrono::milliseconds(100);

// `bytes` as a table of the same empty-line rule, without the entries of `removals` that it
// still holds; how many those were. Its pending deletions are those, at their indices in `bytes`.
std::pair<WordStore, size_t> withoutRemovals(std::string_view bytes, bool skipEmptyLines,
                                             const std::vector<Removal>& removals)
{
    WordStore merged;
    merged.parseDictionary(bytes, skipEmptyLines);
    size_t removed = 0;
    for (const Removal& removal : removals) {
        if (const int at = findRemoval(merged, removal); at >= 0) {
            merged.removeEntry(at);
            ++removed;
        }
    }
    return {std::move(merged), removed};
}

} // namespace

namespace {

// What a list puts between a pair's parts, and what the parts are made of.
bool isMark(unsigned char c)
{
    return c == '\t' || (c >= 0x21 && c <= 0x7e && !std::isalnum(c));
}

bool isWordByte(unsigned char c)
{
    return c > 0x7e || std::isalnum(c);
}

} // namespace

bool looksLikePair(std::string_view firstLine)
{
    const auto word = [](char c) { return isWordByte(static_cast<unsigned char>(c)); };
    // A separator is a mark: a line 1 that starts with a word is a pair, unless nothing could
    // have split it. One that starts with a mark is a heading, such as ";English;German".
    if (firstLine.empty() || !word(firstLine.front()))
        return false;
    const auto lastWord = std::find_if(firstLine.rbegin(), firstLine.rend(), word).base();
    return std::any_of(firstLine.begin() + 1, lastWord,
                       [](char c) { return isMark(static_cast<unsigned char>(c)); });
}

int findRemoval(const WordStore& store, const Removal& removal)
{
    const auto holdsIt = [&](int at) {
        return at >= 0 && at < store.WordCount && store.Words[at] == removal.entry;
    };
    // Past the end, the nearest entries are the last ones.
    const int from = std::clamp(removal.index, 0, store.WordCount);
    for (int distance = 0; from - distance >= 0 || from + distance < store.WordCount; ++distance) {
        if (holdsIt(from - distance))
            return from - distance;
        if (holdsIt(from + distance))
            return from + distance;
    }
    return -1;
}

DeleteDecision decideDeletion(const WordStore& store, const Removal& named, bool confirmed)
{
    if (!confirmed)
        return {};
    if (const int at = findRemoval(store, named); at >= 0)
        return {at, false};
    return {std::nullopt, true};
}

void WordStore::readDictionary(const std::string& path, bool skipEmptyLines,
                               const platform::SaveCalls& calls)
{
    holdsList_ = false;
    platform::FileIdentity identity;
    std::string bytes = readDictionaryBytes(path, calls, identity);
    parseDictionary(bytes, skipEmptyLines);
    listPath_ = path;
    holdsList_ = true;
    heldIdentity_ = identity;
    heldBytes_ = std::move(bytes);
}

void WordStore::parseDictionary(std::string_view bytes, bool skipEmptyLines)
{
    // Refused before anything changes: nothing of such a file is loaded.
    if (startsAsUtf16(bytes))
        throw utf16();
    holdsList_ = false;
    deleted_ = false;
    pending_.clear();
    skipsEmptyLines_ = skipEmptyLines;
    ++generation_;
    // Decided first: entries stored before a failure are shown by the same decision.
    encoding_ = platform::decideEncoding(bytes, platform::userLocale());
    TextReader reader(bytes);
    std::string scratch;
    firstLineLooksLikePair_ = looksLikePair(TextReader(bytes).readLine(scratch));
    Separator = reader.readChar();
    reader.skipLine();

    int n = 0;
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
    holdsList_ = false;
    deleted_ = false;
    pending_.clear();
    ++generation_;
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

void WordStore::removeEntry(int index)
{
    if (index < 0 || index >= WordCount)
        throw std::out_of_range("no entry at index " + std::to_string(index));
    pending_.push_back({Words[index], index});
    deleted_ = true;
    std::move(Words.begin() + index + 1, Words.begin() + WordCount, Words.begin() + index);
    Words[WordCount - 1] = WordPair{};
    --WordCount;
    ++generation_;
}

SaveOutcome WordStore::saveDictionary(const platform::SaveCalls& calls, LockTurn turn)
{
    // Another Nivordo saving the same list waits for this one to end, and then merges.
    const platform::SaveLock lock(
        heldFile(), turn == LockTurn::Last ? kLastTurnWait : std::chrono::milliseconds::zero());
    if (!lock.taken() && turn == LockTurn::IfFree)
        return SaveOutcome::Locked;
    const std::vector<Removal> removals = pending_;
    platform::FileIdentity identity;
    std::string onDisk = readDictionaryBytes(heldFile(), calls, identity);
    // What the file's words come from: what it holds, or what a writer that still held the
    // file we replaced wrote into it.
    std::string source = onDisk;
    bool replacedAlready = false;
    // Takes in `now`, what another program made of the file that held `onDisk`. Once this save
    // has replaced the file, what was appended to it goes on top of what the save merges from,
    // so that what a writer of the replaced file added is not dropped again.
    const auto takeIn = [&](std::string now) {
        if (replacedAlready && now.starts_with(onDisk)) {
            source += now.substr(onDisk.size());
        } else {
            replacedAlready = false;
            source = std::move(now);
        }
    };
    for (int attempt = 0; attempt < kSaveAttempts; ++attempt) {
        std::string bytes;
        std::optional<WordStore> merged;
        SaveOutcome outcome = SaveOutcome::Written;
        if (!replacedAlready && identity == heldIdentity_ && source == heldBytes_) {
            bytes = serialize();
        } else {
            auto [table, removed] = withoutRemovals(source, skipsEmptyLines_, removals);
            if (removed < removals.size() || removals.empty())
                outcome = removals.empty() ? SaveOutcome::NotWritten : SaveOutcome::EntryGone;
            if (removed == 0 && !replacedAlready) {
                pending_.clear();
                return outcome;
            }
            // With nothing to remove, the other program's bytes go back as they were.
            bytes = removed == 0 ? source : table.serialize();
            if (removed > 0)
                merged = std::move(table);
        }
        const platform::Replacement replacement =
            platform::replaceFile(heldFile(), bytes, calls, {identity, onDisk});
        if (!replacement.replaced) {
            std::string now = readDictionaryBytes(heldFile(), calls, identity);
            takeIn(now);
            onDisk = std::move(now);
            continue;
        }
        pending_.clear();
        if (merged || !replacedAlready) {
            heldBytes_ = bytes;
            heldIdentity_ = replacement.identity;
        }
        if (merged)
            takeEntries(std::move(*merged));
        if (!replacement.lateBytes)
            return outcome;
        takeIn(std::move(*replacement.lateBytes));
        onDisk = std::move(bytes);
        identity = replacement.identity;
        replacedAlready = true;
    }
    throw IoError(IoError::Kind::KeptChanging);
}

void WordStore::takeEntries(WordStore&& table)
{
    Words = std::move(table.Words);
    WordCount = table.WordCount;
    Separator = table.Separator;
    encoding_ = table.encoding_;
    ++generation_;
}

bool WordStore::readAgain(const platform::SaveCalls& calls)
{
    platform::FileIdentity identity;
    std::string bytes = readDictionaryBytes(heldFile(), calls, identity);
    // The same bytes under a new name (a copy that changed nothing) are the same words.
    if (bytes == heldBytes_) {
        heldIdentity_ = identity;
        return false;
    }
    WordStore table = withoutRemovals(bytes, skipsEmptyLines_, pending_).first;
    // Only what the file still holds is left to remove from it.
    pending_ = std::move(table.pending_);
    deleted_ = !pending_.empty();
    takeEntries(std::move(table));
    heldIdentity_ = identity;
    heldBytes_ = std::move(bytes);
    return true;
}

std::optional<SaveOutcome> WordStore::saveDeletions(const platform::SaveCalls& calls,
                                                    DeletionSave which, LockTurn turn)
{
    const bool due = deleted_ && (which == DeletionSave::SinceRead || !pending_.empty());
    if (!due || !holdsList_)
        return std::nullopt;
    return saveDictionary(calls, turn);
}

const std::string& WordStore::heldFile() const
{
    static const std::string none;
    return holdsList_ ? listPath_ : none;
}

} // namespace nivordo
