// SPDX-FileCopyrightText: The Nivordo developers
// SPDX-License-Identifier: MIT
#include "speech/speech_state.h"

#include "platform/runtime/file_read.h"
#include "platform/runtime/io_error.h"
#include "platform/runtime/text_reader.h"
#include "platform/runtime/user_folders.h"

#include <algorithm>
#include <new>
#include <optional>
#include <string_view>

namespace nivordo {

namespace {

// A few hundred lists of long paths; anything larger was not written by this program.
constexpr size_t kMaxStateBytes = size_t(1) << 20;

// Two or three lower-case ASCII letters: "de" passes, "DE" and "pt-BR" do not. Checked both on
// reading and on remembering, so a code never holds a blank that would shift the fields of its
// line.
bool isLanguageCode(std::string_view code)
{
    return code.size() >= 2 && code.size() <= 3 &&
           std::all_of(code.begin(), code.end(), [](char c) { return c >= 'a' && c <= 'z'; });
}

// The next word of `rest` after any blanks, as a stream's >> reads one; `rest` keeps what
// follows the word.
std::string_view nextWord(std::string_view& rest)
{
    constexpr std::string_view kBlanks = " \t\n\v\f\r";
    // With no word left both searches give npos; cut to size(), they yield an empty word and an
    // empty `rest` instead of a position out of range.
    const size_t start = std::min(rest.find_first_not_of(kBlanks), rest.size());
    const size_t end = std::min(rest.find_first_of(kBlanks, start), rest.size());
    const std::string_view word = rest.substr(start, end - start);
    // The blank after the word stays in `rest`: readLine() needs it to tell where the path begins.
    rest.remove_prefix(end);
    return word;
}

void readLine(SpeechState& state, std::string_view line)
{
    const std::string_view kind = nextWord(line);
    if (kind == "speak") {
        // Any other word, or none, means off; a later "speak" line overrides an earlier one.
        state.speak = nextWord(line) == "on";
        return;
    }
    const std::string_view left = nextWord(line);
    const std::string_view right = nextWord(line);
    // For "list de en /a b.txt", `line` is " /a b.txt" by now: one space is the separator, and
    // further blanks belong to the path.
    if (kind != "list" || !isLanguageCode(left) || !isLanguageCode(right) || !line.starts_with(' '))
        return;
    // The path is the rest of the line, blanks and all.
    const std::string_view path = line.substr(1);
    // The first line for a path wins, since the file runs from the last used list to the oldest;
    // repeats and lines beyond the limit are dropped.
    if (!path.empty() && state.lists.size() < kMaxSpokenLists && !rememberedLanguages(state, path))
        state.lists.emplace_back(path, SideLanguages{std::string(left), std::string(right)});
}

} // namespace

std::string speechStatePath()
{
    return platform::userStateFolder() + "/speech";
}

SpeechState readSpeechState(const std::string& path, const platform::SaveCalls& calls)
{
    SpeechState state;
    // An exception midway keeps the lines already taken; before the first one, the defaults stand.
    try {
        // Parsed without streams: a start that reads this need not set up their locales.
        const std::optional<std::string> bytes =
            platform::readFileIfPresent(path, kMaxStateBytes, calls);
        // `rest` and the lines cut from it are views into `bytes`, which must outlive the loop;
        // readLine() copies what it keeps.
        for (std::string_view rest = bytes ? *bytes : std::string_view(); !rest.empty();)
            readLine(state, takeLine(rest));
    } catch (const IoError&) {
    } catch (const platform::FileTooLarge&) {
    } catch (const std::bad_alloc&) {
    }
    return state;
}

void writeSpeechState(const std::string& path, const SpeechState& state,
                      const platform::SaveCalls& calls)
{
    std::string bytes = state.speak ? "speak on\n" : "speak off\n";
    // Written in the order of `lists`, so the last used is again first when read.
    for (const auto& [list, languages] : state.lists)
        bytes += "list " + languages.left + ' ' + languages.right + ' ' + list + '\n';
    platform::makeFolders(platform::parentFolder(path));
    platform::replaceFile(path, bytes, calls);
}

std::optional<SideLanguages> rememberedLanguages(const SpeechState& state,
                                                 std::string_view listPath)
{
    // Paths are compared byte by byte: one file reached by two paths counts as two lists.
    const auto found = std::find_if(state.lists.begin(), state.lists.end(),
                                    [&](const auto& list) { return list.first == listPath; });
    if (found == state.lists.end())
        return std::nullopt;
    return found->second;
}

SpeechState withListLanguages(SpeechState state, const std::string& listPath,
                              const SideLanguages& languages)
{
    // A line break in the path would split its entry in two when read back.
    if (listPath.empty() || listPath.find_first_of("\r\n") != std::string::npos ||
        !isLanguageCode(languages.left) || !isLanguageCode(languages.right))
        return state;
    // Erased before it is put in front, so each path stands once: choosing C in A, B, C gives C,
    // A, B.
    std::erase_if(state.lists, [&](const auto& list) { return list.first == listPath; });
    state.lists.emplace(state.lists.begin(), listPath, languages);
    // Cuts from the end, the list longest unused: a new path on top of 200 makes 201, and the last
    // goes.
    if (state.lists.size() > kMaxSpokenLists)
        state.lists.resize(kMaxSpokenLists);
    return state;
}

SideLanguages languagesOfList(const SpeechState& state, const WordStore& store,
                              std::string_view interfaceLanguage)
{
    // What is remembered goes before any guess; a guess is only returned here, not added to
    // `state`.
    if (const auto remembered = rememberedLanguages(state, store.listPath()))
        return *remembered;
    return guessSideLanguages(store.listPath(), store.Words, store.WordCount, interfaceLanguage,
                              store.encoding());
}

} // namespace nivordo
