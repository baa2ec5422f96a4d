// SPDX-FileCopyrightText: The Nivordo developers
// SPDX-License-Identifier: MIT
#pragma once

#include "platform/runtime/file_read.h"
#include "platform/runtime/file_save.h"
#include "platform/runtime/text_encoding.h"

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace nivordo {

/// Element 0 is the right part (after the separator), element 1 the left part.
using WordPair = std::array<std::string, 2>;

constexpr int kRightPart = 0;
constexpr int kLeftPart = 1;

/// A deletion the file does not hold yet: the entry as the user confirmed it, and where it
/// stood in the table.
struct Removal {
    WordPair entry;
    int index = 0;
};

/// What a save of the held file did.
enum class SaveOutcome {
    Written,    // the file holds the table now
    NotWritten, // another program changed the file, and nothing was to be removed from it
    EntryGone,  // another program changed the file, and an entry to remove was no longer in
                // it: that one was not removed
    Locked,     // another Nivordo's save of the list holds its lock: nothing was read or
                // written, and the deletions stay pending
};

/// How a save takes its turn with another Nivordo's save of the same list.
enum class LockTurn {
    IfFree, // only while no other save holds the list's lock; else SaveOutcome::Locked at once
    Last,   // the program is ending: after a short wait for the lock, written anyway; the last
            // look before the replace still keeps what the other save wrote
};

/// Which deletions a save brings to the list's file.
enum class DeletionSave {
    Pending,   // only those the file does not hold yet, as after a save that failed
    SinceRead, // any made since the list was read: the file, still as this program left it,
               // is written again
};

/// Whether `firstLine`, line 1 of a list, looks like a pair itself, as it does when it was
/// taken for the first entry ("dog;der Hund"): it starts with a letter or digit (any byte
/// outside ASCII counts as one), and a tab or an ASCII punctuation mark stands between that and
/// a later letter or digit. A line 1 that starts with a mark (";English;German") is a heading.
/// Line 1 still gives the separator alone.
bool looksLikePair(std::string_view firstLine);

/// The word table and the separator of the dictionary file it came from.
/// Strings are bytes: nothing is decoded, trimmed or re-encoded on the way in or out.
class WordStore {
public:
    static constexpr int kTableSize = 10000;
    /// Far above any real word list (10000 pairs with long examples take a few MiB), low
    /// enough that reading the largest file allowed keeps start-up well under a second.
    static constexpr size_t kMaxFileBytes = size_t(16) << 20;

    std::vector<WordPair> Words = std::vector<WordPair>(kTableSize);
    int WordCount = 0; // entries 0 to WordCount - 1 are valid
    char Separator = 0;

    /// Reads the dictionary at `path` through `calls`. With `skipEmptyLines` an empty line is
    /// no entry; without, it is an entry with two empty parts. WordCount is set only once the
    /// whole file has been read. Throws IoError, also for a file of more entries than the table
    /// holds, of more than kMaxFileBytes, or in UTF-16.
    void readDictionary(const std::string& path, bool skipEmptyLines,
                        const platform::SaveCalls& calls);

    /// readDictionary over the file's bytes, for callers that have them in memory.
    void parseDictionary(std::string_view bytes, bool skipEmptyLines);

    /// Empties entries 0 to WordCount (one past the last valid one) and sets WordCount to 0.
    void clearTable();

    /// Removes the valid entry at `index`, moving the later ones down, and keeps it as a
    /// deletion that heldFile() does not hold yet. Throws std::out_of_range, changing nothing,
    /// for an index that names no valid entry.
    void removeEntry(int index);

    /// Brings the deletions to heldFile(), after a look at what the file holds now:
    /// - as this program last read or wrote it: the table is written;
    /// - changed by another program: the file as it is now, without the pending entries (each
    ///   found by findRemoval()), is written and becomes the table; with none of them left to
    ///   remove, nothing is written, so that the other program's text stays as it is.
    /// Another Nivordo's save of the list is waited for as `turn` says. A file that is gone is
    /// not written again (IoError "File not found"). The deletions stay pending when the save
    /// fails or waits. Throws IoError.
    SaveOutcome saveDictionary(const platform::SaveCalls& calls, LockTurn turn = LockTurn::IfFree);

    /// saveDictionary() when a deletion of `which` kind is to be saved, and only while the
    /// table holds the list it was made in, so that a table emptied or replaced by a failed
    /// read never overwrites it. No outcome when nothing was to be saved. Throws IoError.
    std::optional<SaveOutcome> saveDeletions(const platform::SaveCalls& calls, DeletionSave which,
                                             LockTurn turn = LockTurn::IfFree);

    /// Whether line 1 of the list last read looks like a pair (looksLikePair), so that its first
    /// character became the separator although it was meant as a word's.
    bool firstLineLooksLikePair() const { return firstLineLooksLikePair_; }

    /// The list in use: the path of the last successful read. It stays when the table is
    /// emptied or a later read fails, so that the window still names it and the next run
    /// opens it again.
    const std::string& listPath() const { return listPath_; }
    /// The file whose entries the table holds: listPath() until the table is emptied or a
    /// read fails, empty from then on.
    const std::string& heldFile() const;
    /// Whether an entry was deleted since the table was read; after a read again, whether one
    /// is still pending.
    bool deletedSinceRead() const { return deleted_; }

    /// How the words of the file last read are shown, decided from all of its bytes.
    const platform::TextEncoding& encoding() const { return encoding_; }
    /// Advanced by every change of which entries the slots hold (clear, read, remove), so an
    /// index taken from the table can tell whether it still names the same entry.
    std::uint64_t generation() const { return generation_; }
    /// Which file heldFile() was when this program last read or wrote it. A save compares the
    /// file with it and with the bytes it had then; a time stamp could miss two saves in one
    /// second.
    const platform::FileIdentity& heldIdentity() const { return heldIdentity_; }

    /// The file's bytes for the current table.
    std::string serialize() const;

    /// Reads heldFile() again, after another program may have changed it, by the rules of the
    /// read that loaded it (empty lines, size and entry limits, code page). Holding the bytes
    /// this program last read or wrote, it changes nothing and gives false. Otherwise its
    /// entries become the table, without the pending deletions that it still holds, which stay
    /// pending; true. A deletion the file already holds is not written again, and without a
    /// pending one the table is the other program's file: no save rewrites it. Throws IoError,
    /// and the table stays as it was.
    bool readAgain(const platform::SaveCalls& calls);

private:
    /// Makes `table`'s entries, separator and encoding the table in use, as a new generation.
    void takeEntries(WordStore&& table);

    std::string listPath_;
    bool holdsList_ = false;
    bool deleted_ = false;
    std::vector<Removal> pending_; // deletions that heldFile() does not hold yet, oldest first
    platform::TextEncoding encoding_;
    std::uint64_t generation_ = 1;
    platform::FileIdentity heldIdentity_;
    std::string heldBytes_;        // heldFile()'s bytes when this program last read or wrote it
    bool skipsEmptyLines_ = false; // by the table's read: a changed file is read again the same way
    bool firstLineLooksLikePair_ = false;
};

/// The index of `removal`'s entry in `store`, equal in both parts: at its own index while it is
/// still there, else the nearest equal one (the earlier of two as near); -1 when there is none.
int findRemoval(const WordStore& store, const Removal& removal);

/// What Delete does once its question is answered.
struct DeleteDecision {
    std::optional<int> index; // the entry to remove
    bool gone = false;        // Yes, but the table no longer holds the entry the question named
};

/// Delete's decision after its question about `named` (the entry as the question showed it, and
/// the card's place in the table) got the answer `confirmed`, taken against the table as it
/// stands then: another program's change may have been read into it while the question was
/// open. After Yes, the entry findRemoval() finds; nothing after No, nor when that entry was
/// removed or changed meanwhile.
DeleteDecision decideDeletion(const WordStore& store, const Removal& named, bool confirmed);

} // namespace nivordo
