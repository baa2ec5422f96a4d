// SPDX-FileCopyrightText: The Nivordo developers
// SPDX-License-Identifier: MIT
#pragma once

// Every key the program looks up in a language file, in one list: the captions of the menu
// and the buttons, whose keys are their English captions, and the texts the program adds
// beyond them (names and descriptions for assistive technology, what it announces, its
// messages), each under a key of its own with its English text as the fallback. A new text
// is one enumerator and one row.

#include "platform/runtime/io_error.h"

#include <array>
#include <cstddef>
#include <optional>
#include <string>
#include <vector>

namespace nivordo {

enum class Text {
    // The captions, in the order a language is applied; each key is the English caption.
    File,
    AboutItem,
    Help,
    Load,
    Quit,
    Start,
    Stop,
    Delete,
    Reverse,
    Language,
    // Names and descriptions that assistive technology reads.
    DrillArea,
    QuestionCard,
    AnswerCard,
    Pace,
    Menu,
    Dictionary,
    DictionaryNamed,
    Credits,
    ApplicationIcon,
    // The slider's intervals, 1 s to 5 s in half seconds (the drill's pace scale names each).
    Interval1000,
    Interval1500,
    Interval2000,
    Interval2500,
    Interval3000,
    Interval3500,
    Interval4000,
    Interval4500,
    Interval5000,
    // What the drill says.
    DrillStarted,
    DrillStopped,
    NoWords,
    WordDeleted,
    // The open dialogs' places and the lists loaded before.
    MyWordLists,
    ShippedLists,
    WordLists,
    Languages,
    RecentLists,
    RecentListsHint,
    // Messages.
    EntryGone,
    ListUpdated,
    ListUnreadable,
    SeparatorTaken,
    ChangesPolled,
    PathNotRemembered,
    CloseAnyway,
    InterruptedSaveFinished,
    InterruptedSaveChanged,
    InterruptedSaveFailed,
    PendingSaveIgnored,
    FolderNotOwn,
    FolderShared,
    FolderNotFolder,
    CopyNotOwn,
    CopyShared,
    CopyNotRegular,
    SaveLocked,
    SaveWaits,
    KeptChanging,
    TooManyWords,
    DictionaryTooLarge,
    Utf16Dictionary,
    SettingsTooLarge,
    OutOfMemory,
    // Speech: the commands, the languages' dialog, what is missing, the languages' names.
    SpeechMenu,
    Speak,
    SpeechLanguages,
    SpeechOn,
    SpeechOff,
    LeftWords,
    RightWords,
    TryVoice,
    TryLeftVoice,
    TryRightVoice,
    NoVoice,
    SpeechEngineMissing,
    SpeechServiceMissing,
    SpeechAudioMissing,
    SpeechVoiceMissing,
    LanguageNl,
    LanguageEn,
    LanguageEo,
    LanguageFr,
    LanguageDe,
    LanguageIt,
    LanguagePl,
    LanguagePt,
    LanguageRu,
    LanguageEs,
    LanguageUk,
    LanguageEl,
    // The audio lesson: its command, its progress and why one was not written.
    SaveAudio,
    LessonEntriesDone,
    LessonProgress,
    LessonWritten,
    LessonCancelled,
    LessonNoWords,
    LessonUnknownType,
    LessonNotWritten,
    LessonNoVoices,
    LessonVoiceFailed,
    LessonListUnreadable,
    LessonSoundMissing,
    PaceRange,
    Count
};

struct TextEntry {
    Text id;
    const char* key;
    const char* english; // "%1" and "%2" stand for what the program fills in
};

inline constexpr std::array<TextEntry, std::size_t(Text::Count)> kTexts = {{
    {Text::File, "File", "File"},
    {Text::AboutItem, "About...", "About..."},
    {Text::Help, "Help", "Help"},
    {Text::Load, "Load...", "Load..."},
    {Text::Quit, "Quit", "Quit"},
    {Text::Start, "Start", "Start"},
    {Text::Stop, "Stop", "Stop"},
    {Text::Delete, "Delete", "Delete"},
    {Text::Reverse, "Reverse", "Reverse"},
    {Text::Language, "Language...", "Language..."},
    {Text::DrillArea, "DrillArea", "Drill"},
    {Text::QuestionCard, "QuestionCard", "Question"},
    {Text::AnswerCard, "AnswerCard", "Answer"},
    {Text::Pace, "Pace", "Pace"},
    {Text::Menu, "Menu", "Menu"},
    {Text::Dictionary, "Dictionary", "Dictionary"},
    {Text::DictionaryNamed, "DictionaryNamed", "Dictionary: %1"},
    {Text::Credits, "Credits", "Credits"},
    {Text::ApplicationIcon, "ApplicationIcon", "Nivordo icon"},
    {Text::Interval1000, "Interval1000", "1 second"},
    {Text::Interval1500, "Interval1500", "1.5 seconds"},
    {Text::Interval2000, "Interval2000", "2 seconds"},
    {Text::Interval2500, "Interval2500", "2.5 seconds"},
    {Text::Interval3000, "Interval3000", "3 seconds"},
    {Text::Interval3500, "Interval3500", "3.5 seconds"},
    {Text::Interval4000, "Interval4000", "4 seconds"},
    {Text::Interval4500, "Interval4500", "4.5 seconds"},
    {Text::Interval5000, "Interval5000", "5 seconds"},
    {Text::DrillStarted, "DrillStarted", "Drill started."},
    {Text::DrillStopped, "DrillStopped", "Drill stopped."},
    {Text::NoWords, "NoWords", "The word list is empty."},
    {Text::WordDeleted, "WordDeleted", "%1 deleted."},
    {Text::MyWordLists, "MyWordLists", "My word lists"},
    {Text::ShippedLists, "ShippedLists", "Shipped lists (read-only)"},
    {Text::WordLists, "WordLists", "Word lists"},
    {Text::Languages, "Languages", "Languages"},
    {Text::RecentLists, "RecentLists", "&Recent lists:"},
    {Text::RecentListsHint, "RecentListsHint", "Choose a list loaded before"},
    {Text::EntryGone, "EntryGone", "This word is no longer in the file: nothing was removed."},
    {Text::ListUpdated, "ListUpdated", "List updated from its file. Words: %1"},
    {Text::ListUnreadable, "ListUnreadable", "List no longer readable (%1); its words stay loaded."},
    {Text::SeparatorTaken, "SeparatorTaken",
     "Line 1 is not read as a pair: its first character, \"%1\", was taken as the separator."},
    {Text::ChangesPolled, "ChangesPolled",
     "Changes that other programs make to this list are checked every few seconds."},
    {Text::PathNotRemembered, "PathNotRemembered",
     "This list cannot be remembered: its path holds a line break."},
    {Text::CloseAnyway, "CloseAnyway", "The changes could not be saved. Close anyway?"},
    {Text::InterruptedSaveFinished, "InterruptedSaveFinished",
     "An interrupted save of %1 was finished."},
    {Text::InterruptedSaveChanged, "InterruptedSaveChanged",
     "An interrupted save of %1 was not finished: the file was changed since."},
    {Text::InterruptedSaveFailed, "InterruptedSaveFailed",
     "An interrupted save of %1 could not be finished (%2); it is tried again at the next start."},
    {Text::PendingSaveIgnored, "PendingSaveIgnored", "A pending save in %1 was ignored: %2."},
    {Text::FolderNotOwn, "FolderNotOwn", "the folder belongs to another user"},
    {Text::FolderShared, "FolderShared", "other users may write in the folder"},
    {Text::FolderNotFolder, "FolderNotFolder", "it is a link or not a folder"},
    {Text::CopyNotOwn, "CopyNotOwn", "a file in it belongs to another user"},
    {Text::CopyShared, "CopyShared", "other users may write a file in it"},
    {Text::CopyNotRegular, "CopyNotRegular", "a file in it is a link or not a regular file"},
    {Text::SaveLocked, "SaveLocked", englishOf(IoError::Kind::SaveLocked)},
    {Text::SaveWaits, "SaveWaits", "Another save holds this list: this one waits for it."},
    {Text::KeptChanging, "KeptChanging", englishOf(IoError::Kind::KeptChanging)},
    {Text::TooManyWords, "TooManyWords", "Too many words: a dictionary holds at most %1"},
    {Text::DictionaryTooLarge, "DictionaryTooLarge",
     "Dictionary too large: a dictionary holds at most %1 MiB"},
    {Text::Utf16Dictionary, "Utf16Dictionary", "Unicode (UTF-16) dictionary: save it as UTF-8"},
    {Text::SettingsTooLarge, "SettingsTooLarge", "Settings file too large"},
    {Text::OutOfMemory, "OutOfMemory", "Out of memory"},
    {Text::SpeechMenu, "Speech", "Speech"},
    {Text::Speak, "Speak", "Speak"},
    {Text::SpeechLanguages, "Speech languages...", "Speech languages..."},
    {Text::SpeechOn, "SpeechOn", "Speech on."},
    {Text::SpeechOff, "SpeechOff", "Speech off."},
    {Text::LeftWords, "LeftWords", "&Left words:"},
    {Text::RightWords, "RightWords", "&Right words:"},
    {Text::TryVoice, "TryVoice", "Try"},
    {Text::TryLeftVoice, "TryLeftVoice", "Speaks a left word in this language"},
    {Text::TryRightVoice, "TryRightVoice", "Speaks a right word in this language"},
    {Text::NoVoice, "NoVoice", "%1 (no voice)"},
    {Text::SpeechEngineMissing, "SpeechEngineMissing",
     "Speech engine missing: install the package qt6-speech-speechd-plugin. The drill goes on "
     "without speech."},
    {Text::SpeechServiceMissing, "SpeechServiceMissing",
     "The speech service does not answer: install the package speech-dispatcher. The drill goes "
     "on without speech."},
    {Text::SpeechAudioMissing, "SpeechAudioMissing",
     "The speech service cannot play sound: no audio device (package pulseaudio or "
     "pipewire-pulse). The drill goes on without speech."},
    {Text::SpeechVoiceMissing, "SpeechVoiceMissing",
     "No voice speaks %1: install the package speech-dispatcher-espeak-ng. Those words are not "
     "spoken."},
    {Text::LanguageNl, "LanguageNl", "Dutch"},
    {Text::LanguageEn, "LanguageEn", "English"},
    {Text::LanguageEo, "LanguageEo", "Esperanto"},
    {Text::LanguageFr, "LanguageFr", "French"},
    {Text::LanguageDe, "LanguageDe", "German"},
    {Text::LanguageIt, "LanguageIt", "Italian"},
    {Text::LanguagePl, "LanguagePl", "Polish"},
    {Text::LanguagePt, "LanguagePt", "Portuguese"},
    {Text::LanguageRu, "LanguageRu", "Russian"},
    {Text::LanguageEs, "LanguageEs", "Spanish"},
    {Text::LanguageUk, "LanguageUk", "Ukrainian"},
    {Text::LanguageEl, "LanguageEl", "Greek"},
    {Text::SaveAudio, "Save as audio...", "Save as audio..."},
    {Text::LessonEntriesDone, "LessonEntriesDone", "%1 of %2 entries written"},
    {Text::LessonProgress, "LessonProgress", "%1 of %2 entries written, about %3 left"},
    {Text::LessonWritten, "LessonWritten", "Lesson written to %1"},
    {Text::LessonCancelled, "LessonCancelled", "Lesson cancelled: nothing was written"},
    {Text::LessonNoWords, "LessonNoWords", "No lesson written to %1: the list has no words"},
    {Text::LessonUnknownType, "LessonUnknownType",
     "No lesson written to %1: unknown kind of sound file; the name may end in %2"},
    {Text::LessonNotWritten, "LessonNotWritten", "No lesson written to %1: %2"},
    {Text::LessonNoVoices, "LessonNoVoices",
     "No lesson written to %1: the voices need espeak-ng; install the package espeak-ng"},
    {Text::LessonVoiceFailed, "LessonVoiceFailed",
     "No lesson written to %1: espeak-ng could not say \"%2\" (%3)"},
    {Text::LessonListUnreadable, "LessonListUnreadable",
     "No lesson written to %1: the list %2 cannot be read (%3)"},
    {Text::LessonSoundMissing, "LessonSoundMissing",
     "No lesson can be written: the sound module cannot be loaded (%1)"},
    {Text::PaceRange, "PaceRange", "--pace takes seconds from 1 to 5, not \"%1\""},
}};

constexpr bool rowsInEnumOrder()
{
    for (std::size_t i = 0; i < kTexts.size(); ++i)
        if (kTexts[i].id != Text(i) || !kTexts[i].key || !kTexts[i].english)
            return false;
    return true;
}
static_assert(rowsInEnumOrder(), "one row per Text, in the enumeration's order");

constexpr const TextEntry& entryOf(Text text)
{
    return kTexts[std::size_t(text)];
}

/// The text of an error that the program says in the user's language although it is raised
/// where no language is known (the file routines): a refusal of a save; nothing for the others.
std::optional<Text> textOf(IoError::Kind kind);

/// `pattern` with "%1" replaced by `argument`.
std::string filledIn(std::string pattern, const std::string& argument);
/// `pattern` with "%1" replaced by the first of `arguments`, "%2" by the second, and so on up
/// to "%9"; each mark once.
std::string filledIn(std::string pattern, const std::vector<std::string>& arguments);

/// The error for one of the program's own limits: its message is `text` in English with
/// `argument` for "%1", and it carries the text's key, so that the window can say it in the
/// user's language.
IoError textError(IoError::Kind kind, Text text, const std::string& argument = {});

} // namespace nivordo
