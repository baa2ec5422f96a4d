// SPDX-FileCopyrightText: The Nivordo developers
// SPDX-License-Identifier: MIT
// Speech's decisions without an engine: what a card says, the languages of a list, what is
// remembered, and when the drill's voice speaks and stops.
#include "platform/runtime/file_save.h"
#include "speech/drill_voice.h"
#include "speech/side_languages.h"
#include "speech/speech_state.h"
#include "speech/spoken_text.h"
#include "tests/support/named_rows.h"
#include "tests/support/recording_speaker.h"
#include "tests/support/temp_dir_test.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace nivordo {
namespace {

using test::PrintTo;
using test::RecordingSpeaker;

// Checks speech in the order a card passes through it: the card's text is cleaned for speaking,
// each side of a list gets a language, the choices are stored in a state file, and DrillVoice
// turns shown cards into speaker calls. The first two parts are tables of input and expected
// result. The state tests use files in a temporary folder. The DrillVoice tests put a
// RecordingSpeaker in place of an engine and compare the calls it recorded, including their order,
// with those expected.
struct SpokenRow {
    const char* name;
    const char* shown;
    const char* spoken;
};

class SpokenTextTest : public ::testing::TestWithParam<SpokenRow> {};

TEST_P(SpokenTextTest, SaysTheCardWithoutMarksAndNotes)
{
    EXPECT_EQ(spokenText(GetParam().shown), GetParam().spoken);
}

// A note goes together with its brackets, and the blanks around it shrink to one: "der (m) Hund"
// gives "der Hund". Nested notes go as a whole, but an unclosed bracket is ordinary text. A single
// "&" is dropped, "&&" becomes one, and an "&" at the very end stays. A side that is only a note
// leaves nothing to say.
INSTANTIATE_TEST_SUITE_P(
    Cards, SpokenTextTest,
    ::testing::Values(SpokenRow{"plain", "Hund", "Hund"},
                      SpokenRow{"access_key_mark", "&Hund", "Hund"},
                      SpokenRow{"double_ampersand_is_one", "salt && pepper", "salt & pepper"},
                      SpokenRow{"last_ampersand_stays", "rock &", "rock &"},
                      SpokenRow{"note_in_parentheses", "die Leute (pl)", "die Leute"},
                      SpokenRow{"note_in_brackets", "[coll.] bloke", "bloke"},
                      SpokenRow{"nested_notes", "go (went (irr.), gone) away", "go away"},
                      SpokenRow{"note_in_the_middle", "der (m) Hund", "der Hund"},
                      SpokenRow{"unclosed_stays", "f(x", "f(x"},
                      SpokenRow{"blanks_together", "  gut \t und  schön ", "gut und schön"},
                      SpokenRow{"cyrillic", "собака (ж)", "собака"},
                      SpokenRow{"empty_side", "", ""}, SpokenRow{"only_a_note", "(pl)", ""},
                      SpokenRow{"only_blanks", " \t ", ""}),
    test::rowName);

// Mind the two orders: entries hold the right side first, while the expected languages are left,
// then right.
struct GuessRow {
    const char* name;
    const char* fileName;
    std::vector<WordPair> entries; // {right, left}
    const char* interfaceLanguage;
    SideLanguages expected;
};

class GuessTest : public ::testing::TestWithParam<GuessRow> {};

// A file name decides only if it names exactly two languages. Otherwise each side is judged by its
// script, and a side whose script tells nothing takes the interface's language.
TEST_P(GuessTest, NameThenScriptThenInterface)
{
    const GuessRow& row = GetParam();
    EXPECT_EQ(guessSideLanguages(row.fileName, row.entries, int(row.entries.size()),
                                 row.interfaceLanguage),
              row.expected);
}

// Latin letters fit many languages, so these entries leave both sides to the file name or the
// interface.
const std::vector<WordPair> kLatin = {{"Hund", "dog"}, {"Katze", "cat"}};
// Only the right side is Cyrillic, and none of its letters is peculiar to Ukrainian, so the
// interface decides between "ru" and "uk".
const std::vector<WordPair> kLatinCyrillic = {{"собака", "dog"}, {"кошка", "cat"}};
// The letters "ї" and "і" are not used in Russian, so the right side is "uk" even under a German
// interface.
const std::vector<WordPair> kUkrainian = {{"їжак", "hedgehog"}, {"сіль", "salt"}};
const std::vector<WordPair> kGreekJapanese = {{"ねこ", "γάτα"}, {"犬", "σκύλος"}};

// For "cyrillic_is_russian", "words.txt" names no language, the Cyrillic right side gives "ru" and
// the Latin left side falls back to the interface's "en". In "name_beats_script" the name alone
// yields "ru", although the right side is written in Latin letters.
INSTANTIATE_TEST_SUITE_P(
    Lists, GuessTest,
    ::testing::Values(
        GuessRow{"english_german", "/home/ann/english-german.txt", kLatin, "fr", {"en", "de"}},
        GuessRow{"deutsch_englisch", "deutsch-englisch.txt", kLatin, "fr", {"de", "en"}},
        GuessRow{"codes", "en-de.txt", kLatin, "fr", {"en", "de"}},
        GuessRow{"underscore_no_extension", "english_french", kLatin, "de", {"en", "fr"}},
        GuessRow{"capitals", "English-Spanish.TXT", kLatin, "de", {"en", "es"}},
        GuessRow{"french_names", "anglais-allemand.txt", kLatin, "en", {"en", "de"}},
        GuessRow{"russian_names", "Английский-Русский.txt", kLatin, "en", {"en", "ru"}},
        GuessRow{"ukrainian_names", "англійська_українська.txt", kLatin, "en", {"en", "uk"}},
        GuessRow{"polish_accents", "Włoski-Hiszpański.txt", kLatin, "en", {"it", "es"}},
        GuessRow{"name_beats_script", "english-russian.txt", kLatin, "en", {"en", "ru"}},
        GuessRow{"one_name_is_not_enough", "german.txt", kLatin, "fr", {"fr", "fr"}},
        GuessRow{"three_names_say_nothing", "en-de-fr.txt", kLatin, "it", {"it", "it"}},
        GuessRow{"cyrillic_is_russian", "words.txt", kLatinCyrillic, "en", {"en", "ru"}},
        GuessRow{"cyrillic_under_ukrainian", "words.txt", kLatinCyrillic, "uk", {"uk", "uk"}},
        GuessRow{"ukrainian_letters", "words.txt", kUkrainian, "de", {"de", "uk"}},
        GuessRow{"greek_and_japanese", "words.txt", kGreekJapanese, "en", {"el", "ja"}},
        GuessRow{"latin_says_nothing", "words.txt", kLatin, "pl", {"pl", "pl"}},
        GuessRow{"empty_list", "words.txt", {}, "es", {"es", "es"}}),
    test::rowName);

TEST(GuessTest, CountsOnlyValidEntriesAndDecodesTheirCodePage)
{
    // "собака" in WINDOWS-1251 on the right, and a Cyrillic entry beyond the count on the left.
    const std::vector<WordPair> entries = {{"\xf1\xee\xe1\xe0\xea\xe0", "dog"},
                                           {"x", "\xea\xee\xf8\xea\xe0"}};
    // The count of 1 leaves out the second entry, so the left side has only "dog" and takes "en".
    // The right side's bytes are not valid UTF-8 and show their script only once decoded.
    EXPECT_EQ(
        guessSideLanguages("words.txt", entries, 1, "en", platform::TextEncoding("WINDOWS-1251")),
        (SideLanguages{"en", "ru"}));
}

// A name that matches no known language falls back to "en".
TEST(InterfaceLanguageTest, FilesByNameAndOwnFilesByTheirLanguage)
{
    EXPECT_EQ(languageOfInterface("german"), "de");
    EXPECT_EQ(languageOfInterface("ukrainian"), "uk");
    EXPECT_EQ(languageOfInterface("esperanto"), "eo");
    EXPECT_EQ(languageOfInterface("Deutsch"), "de"); // a user's own file
    EXPECT_EQ(languageOfInterface("klingon"), "en");
}

class SpeechStateTest : public test::TempDirTest {};

// withListLanguages returns the changed state, so each result is assigned back. Setting a list
// again replaces its languages and moves it to the front instead of adding a second entry.
TEST_F(SpeechStateTest, WrittenStateReadsBack)
{
    SpeechState state;
    state.speak = true;
    state = withListLanguages(state, "/lists/a b.txt", {"en", "de"});
    state = withListLanguages(state, "/lists/c.txt", {"ru", "uk"});
    state = withListLanguages(state, "/lists/a b.txt", {"fr", "de"}); // moves first
    // Neither folder exists yet; writing the state has to create both.
    const std::string path = dir.file("state/nivordo/speech");
    writeSpeechState(path, state, platform::SaveCalls::real());

    // The path stands last on its line, so its blanks need no quoting.
    EXPECT_EQ(dir.read("state/nivordo/speech"),
              "speak on\nlist fr de /lists/a b.txt\nlist ru uk /lists/c.txt\n");
    const SpeechState read = readSpeechState(path, platform::SaveCalls::real());
    EXPECT_TRUE(read.speak);
    EXPECT_EQ(read.lists, state.lists);
    EXPECT_EQ(rememberedLanguages(read, "/lists/c.txt"), (SideLanguages{"ru", "uk"}));
    // An unknown list gives no value, which differs from having a remembered pair.
    EXPECT_EQ(rememberedLanguages(read, "/lists/d.txt"), std::nullopt);
}

TEST_F(SpeechStateTest, WhatCannotBeReadIsNothingChosen)
{
    EXPECT_FALSE(readSpeechState(dir.file("missing"), platform::SaveCalls::real()).speak);
    // Each bad line is skipped by itself: an unknown word after "speak", codes in capitals, and
    // list lines without a second code or a path. The good last line is still read.
    const std::string path =
        dir.write("speech", "speak maybe\nlist EN de /x\nlist en\nlist en de\nlist en de /ok\n");
    const SpeechState read = readSpeechState(path, platform::SaveCalls::real());
    EXPECT_FALSE(read.speak);
    // Must hold before lists[0] is touched, hence ASSERT.
    ASSERT_EQ(read.lists.size(), 1u);
    EXPECT_EQ(read.lists[0].first, "/ok");
    // A line break in a path would make two lines of it.
    EXPECT_TRUE(withListLanguages({}, "/a\nlist xx yy /b", {"en", "de"}).lists.empty());
}

// Exactly one blank separates the second code from the path, so the second of the two blanks here
// belongs to the path, as does the one at its end. Before and inside a speak line, extra blanks
// and tabs do not matter.
TEST_F(SpeechStateTest, LastLineNeedsNoBreakAndAPathKeepsItsBlanks)
{
    const std::string path = dir.write("speech", "list en de  /two  blanks \n\tspeak   on");
    const SpeechState read = readSpeechState(path, platform::SaveCalls::real());
    EXPECT_TRUE(read.speak);
    ASSERT_EQ(read.lists.size(), 1u);
    EXPECT_EQ(read.lists[0].first, " /two  blanks ");
    // A folder where the file should be is read as no file at all.
    EXPECT_FALSE(readSpeechState(dir.file(""), platform::SaveCalls::real()).speak);
}

struct VoiceFixture : ::testing::Test {
    // Shared with the speaker that the factory makes, so a test can set its state beforehand and
    // read its calls afterwards.
    std::shared_ptr<RecordingSpeaker::Record> record = std::make_shared<RecordingSpeaker::Record>();
    std::vector<SpeechProblem> told;
    // Declared last because its initializer uses record and its callback fills told: members are
    // built in order of declaration and destroyed in reverse, so both outlive the voice.
    DrillVoice voice{RecordingSpeaker::factory(record),
                     [this](const SpeechProblem& problem) { told.push_back(problem); }};

    using Call = RecordingSpeaker::Call;
    // Builds an expected call; the text is what remains after cleaning, not what the card shows.
    static Call say(const char* text, const char* language) { return {"say", text, language}; }
    static Call stop() { return {"stop", {}, {}}; }
};

// Switching speech on is what calls for a speaker, so a drill without speech never makes one.
TEST_F(VoiceFixture, OffMakesNoSpeakerAndSaysNothing)
{
    voice.showCard(true, false, "Hund");
    voice.silence();
    EXPECT_EQ(record->made, 0);
    EXPECT_FALSE(voice.speaksCards());
}

// The first argument says whether the card asks, the second whether the drill is reversed. The
// left language is used when the two differ, the right one when they are equal: asking in reverse
// gives "en" here.
TEST_F(VoiceFixture, EachCardCutsTheOneBeforeInItsSidesLanguage)
{
    voice.setLanguages({"de", "en"});
    voice.setOn(true);
    voice.showCard(true, false, "der &Hund (m)");
    voice.showCard(false, false, "dog");
    voice.showCard(true, true, "cat");    // reversed: the right side asks
    voice.showCard(false, true, "Katze"); // and the left side answers
    voice.showCard(true, false, "");      // an empty side: cut, nothing said
    voice.silence();                      // Stop, Delete's question, Load, the close

    EXPECT_EQ(record->made, 1);
    // Four cards with text give a stop and a say each, the empty one only a stop, and silence one
    // more: ten calls from a single speaker.
    EXPECT_EQ(record->calls,
              (std::vector<Call>{stop(), say("der Hund", "de"), stop(), say("dog", "en"), stop(),
                                 say("cat", "en"), stop(), say("Katze", "de"), stop(), stop()}));
    EXPECT_TRUE(told.empty());
    EXPECT_TRUE(voice.speaksCards());
}

// Switching off must cut the word being spoken, so the last call is a stop, and the card shown
// later adds no say.
TEST_F(VoiceFixture, OffAgainCutsAndSaysNoMore)
{
    voice.setLanguages({"de", "en"});
    voice.setOn(true);
    voice.showCard(true, false, "Hund");
    voice.setOn(false);
    voice.showCard(false, false, "dog");
    EXPECT_EQ(record->said(), std::vector<std::string>{"de:Hund"});
    EXPECT_EQ(record->calls.back().what, "stop");
    EXPECT_FALSE(voice.speaksCards());
}

// A starting service counts as speaking, so the first card is handed on. Once the service proves
// missing, speaksCards turns false and "dog" is not sent.
TEST_F(VoiceFixture, MissingServiceIsToldOnceAndTheCardsGoToTheScreenReader)
{
    record->state = SpeakerState::Starting;
    voice.setLanguages({"de", "en"});
    voice.setOn(true);
    voice.showCard(true, false, "Hund"); // handed on while starting
    EXPECT_TRUE(voice.speaksCards());
    record->settle(SpeakerState::ServiceMissing);
    voice.showCard(false, false, "dog");
    voice.setOn(false);
    voice.setOn(true);

    EXPECT_EQ(record->said(), std::vector<std::string>{"de:Hund"});
    // Still one entry, although speech was switched off and on again after the failure.
    EXPECT_EQ(told, (std::vector<SpeechProblem>{{Text::SpeechServiceMissing, {}}}));
    EXPECT_FALSE(voice.speaksCards());
}

// Only the side without a voice falls silent: "hundo" and "kato" are skipped with a single report
// for "eo", while "dog" between them is spoken.
TEST_F(VoiceFixture, LanguageWithoutVoiceIsToldOnceAndNotSpoken)
{
    record->voices = {"en"};
    voice.setLanguages({"eo", "en"});
    voice.setOn(true);
    voice.showCard(true, false, "hundo");
    voice.showCard(false, false, "dog");
    voice.showCard(true, false, "kato");

    EXPECT_EQ(record->said(), std::vector<std::string>{"en:dog"});
    EXPECT_EQ(told, (std::vector<SpeechProblem>{{Text::SpeechVoiceMissing, "eo"}}));
}

} // namespace
} // namespace nivordo
