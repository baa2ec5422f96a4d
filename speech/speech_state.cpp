// SPDX-FileCopyrightText: The Nivordo developers
// SPDX-License-Identifier: MIT
#include "speech/speech_state.h"

#include "platform/runtime/file_read.h"
#include "platform/runtime/io_error.h"
#include "platform/runtime/user_folders.h"

#include <algorithm>
#include <new>
#include <sstream>

namespace nivordo {

namespace {

// A few hundred lists of long paths; anything larger was not written by this program.
constexpr size_t kMaxStateBytes = size_t(1) << 20;

bool isLanguageCode(std::string_view code)
{
    return code.size() >= 2 && code.size() <= 3 &&
           std::all_of(code.begin(), code.end(), [](char c) { return c >= 'a' && c <= 'z'; });
}

void readLine(SpeechState& state, const std::string& line)
{
    std::istringstream words(line);
    std::string kind;
    words >> kind;
    if (kind == "speak") {
        std::string value;
        words >> value;
        state.speak = value == "on";
        return;
    }
    SideLanguages languages;
    if (kind != "list" || !(words >> languages.left >> languages.right) ||
        !isLanguageCode(languages.left) || !isLanguageCode(languages.right))
        return;
    std::string path;
    if (words.get() == ' ' && std::getline(words, path) && !path.empty() &&
        state.lists.size() < kMaxSpokenLists && !rememberedLanguages(state, path))
        state.lists.emplace_back(path, languages);
}

} // namespace

std::string speechStatePath()
{
    return platform::userStateFolder() + "/speech";
}

SpeechState readSpeechState(const std::string& path, const platform::SaveCalls& calls)
{
    SpeechState state;
    try {
        std::istringstream lines(platform::readWholeFile(path, kMaxStateBytes, calls));
        for (std::string line; std::getline(lines, line);)
            readLine(state, line);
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
    for (const auto& [list, languages] : state.lists)
        bytes += "list " + languages.left + ' ' + languages.right + ' ' + list + '\n';
    platform::makeFolders(platform::parentFolder(path));
    platform::replaceFile(path, bytes, calls);
}

std::optional<SideLanguages> rememberedLanguages(const SpeechState& state,
                                                 std::string_view listPath)
{
    const auto found = std::find_if(state.lists.begin(), state.lists.end(),
                                    [&](const auto& list) { return list.first == listPath; });
    if (found == state.lists.end())
        return std::nullopt;
    return found->second;
}

SpeechState withListLanguages(SpeechState state, const std::string& listPath,
                              const SideLanguages& languages)
{
    if (listPath.empty() || listPath.find_first_of("\r\n") != std::string::npos ||
        !isLanguageCode(languages.left) || !isLanguageCode(languages.right))
        return state;
    std::erase_if(state.lists, [&](const auto& list) { return list.first == listPath; });
    state.lists.emplace(state.lists.begin(), listPath, languages);
    if (state.lists.size() > kMaxSpokenLists)
        state.lists.resize(kMaxSpokenLists);
    return state;
}

SideLanguages languagesOfList(const SpeechState& state, const WordStore& store,
                              std::string_view interfaceLanguage)
{
    if (const auto remembered = rememberedLanguages(state, store.listPath()))
        return *remembered;
    return guessSideLanguages(store.listPath(), store.Words, store.WordCount, interfaceLanguage,
                              store.encoding());
}

} // namespace nivordo
