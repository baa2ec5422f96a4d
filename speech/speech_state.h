// SPDX-FileCopyrightText: The Nivordo developers
// SPDX-License-Identifier: MIT
#pragma once

// What the user chose for speech, kept in the user's own state folder beside the pending saves
// ("$XDG_STATE_HOME/nivordo/speech"), never in the settings file: whether Speak is on, and
// each list's side languages.

#include "platform/runtime/file_save.h"
#include "speech/side_languages.h"
#include "words/dictionary.h"

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace nivordo {

struct SpeechState {
    bool speak = false;
    /// The languages chosen or guessed for each list, by its path, the last used first.
    std::vector<std::pair<std::string, SideLanguages>> lists;
};

/// Lists remembered at most: far more than anyone switches between.
constexpr size_t kMaxSpokenLists = 200;

/// "speech" in platform::userStateFolder().
std::string speechStatePath();

/// Never fails: a file that cannot be read, or a line it does not understand, counts as
/// nothing chosen. The file's lines: "speak on" or "speak off", then one "list LEFT RIGHT PATH"
/// a list, LF-ended.
SpeechState readSpeechState(const std::string& path, const platform::SaveCalls& calls);

/// Writes the file as a save does, making its folder first. Throws IoError.
void writeSpeechState(const std::string& path, const SpeechState& state,
                      const platform::SaveCalls& calls);

/// The languages remembered for the list at `listPath`, if any.
std::optional<SideLanguages> rememberedLanguages(const SpeechState& state,
                                                 std::string_view listPath);

/// `state` with `languages` remembered for `listPath`, first; a path that a line cannot carry
/// (a line break in it) leaves it as it is.
SpeechState withListLanguages(SpeechState state, const std::string& listPath,
                              const SideLanguages& languages);

/// The languages a loaded list is spoken in: those remembered for store.listPath(), else
/// guessSideLanguages() from its name and words.
SideLanguages languagesOfList(const SpeechState& state, const WordStore& store,
                              std::string_view interfaceLanguage);

} // namespace nivordo
