// SPDX-FileCopyrightText: The Nivordo developers
// SPDX-License-Identifier: MIT
#include "speech/side_languages.h"

#include <algorithm>
#include <array>
#include <filesystem>
#include <initializer_list>
#include <optional>

namespace nivordo {

namespace {

// Guesses which language each side of a word list is spoken in, and maps interface names to
// language codes. A file name is cut into lower-cased words that are looked up in a table of
// language names; exactly two hits settle both sides. Otherwise the entries are decoded to UTF-8
// and their letters counted by script, one count for each side, and a script that clearly
// dominates gives that side's language. A side still undecided takes the interface's language. The
// lookup compares bytes, so names in the table must be lower case in the form that lowered()
// produces.
struct NamedLanguage {
    const char* code;
    // Lower-case names a file name may use: in English, in the eleven interface languages
    // (with and without their accents), and the three-letter codes.
    std::initializer_list<const char*> names;
};

// The eleven interface languages first, in the order of their files, then those a script tells.
const std::array<NamedLanguage, 12> kNamedLanguages = {{
    {"nl", {"dutch",       "nederlands",    "niederländisch", "niederlaendisch",
            "néerlandais", "neerlandais",   "olandese",       "niderlandzki",
            "holenderski", "neerlandês",    "holandês",       "holandes",
            "neerlandés",  "neerlandes",    "nederlanda",     "нидерландский",
            "голландский", "нідерландська", "голландська",    "nld",
            "dut"}},
    {"en",
     {"english", "engels", "englisch", "anglais", "inglese", "angielski", "inglês", "ingles",
      "inglés", "angla", "английский", "англійська", "eng"}},
    {"eo", {"esperanto", "эсперанто", "есперанто", "epo"}},
    {"fr",
     {"french", "frans", "französisch", "franzoesisch", "franzosisch", "français", "francais",
      "francese", "francuski", "francês", "frances", "francés", "franca", "французский",
      "французька", "fra", "fre"}},
    {"de",
     {"german", "duits", "deutsch", "allemand", "tedesco", "niemiecki", "alemão", "alemao",
      "alemán", "aleman", "germana", "немецкий", "німецька", "deu", "ger"}},
    {"it",
     {"italian", "italiaans", "italienisch", "italien", "italiano", "włoski", "wloski", "itala",
      "итальянский", "італійська", "ita"}},
    {"pl",
     {"polish", "pools", "polnisch", "polonais", "polacco", "polski", "polonês", "polones",
      "polaco", "pola", "польский", "польська", "pol"}},
    {"pt",
     {"portuguese", "portugees", "portugiesisch", "portugais", "portoghese", "portugalski",
      "português", "portugues", "portugués", "portugala", "португальский", "португальська", "por"}},
    {"ru",
     {"russian", "russisch", "russe", "russo", "rosyjski", "ruso", "rusa", "русский", "російська",
      "rus"}},
    {"es",
     {"spanish", "spaans", "spanisch", "espagnol", "spagnolo", "hiszpański", "hiszpanski",
      "espanhol", "español", "espanol", "hispana", "испанский", "іспанська", "spa"}},
    {"uk",
     {"ukrainian", "oekraïens", "oekraiens", "ukrainisch", "ukrainien", "ucraino", "ukraiński",
      "ukrainski", "ucraniano", "ukraina", "украинский", "українська", "ukr"}},
    {"el",
     {"greek", "grieks", "griechisch", "grec", "greco", "grecki", "grego", "griego", "greka",
      "греческий", "грецька", "ell", "gre"}},
}};

// The interface files by name, and the language each is written in.
constexpr std::array<std::pair<std::string_view, std::string_view>, 11> kInterfaceFiles = {{
    {"dutch", "nl"},
    {"english", "en"},
    {"esperanto", "eo"},
    {"french", "fr"},
    {"german", "de"},
    {"italian", "it"},
    {"polish", "pl"},
    {"portuguese", "pt"},
    {"russian", "ru"},
    {"spanish", "es"},
    {"ukrainian", "uk"},
}};

// Reads one code point of UTF-8 at `at`, moving past it; U+FFFD for a byte that starts none.
char32_t nextCodePoint(std::string_view text, size_t& at)
{
    const auto byte = [&](size_t i) { return static_cast<unsigned char>(text[i]); };
    const unsigned char lead = byte(at);
    // The high bits of the first byte give the length: 0xd0 >> 5 is 0x6, so two bytes. A
    // continuation byte such as 0xb8 fits no case and gives 0.
    const int length = lead < 0x80         ? 1
                       : lead >> 5 == 0x6  ? 2
                       : lead >> 4 == 0xe  ? 3
                       : lead >> 3 == 0x1e ? 4
                                           : 0;
    // A sequence cut off by the end of the text is refused here, before the loop below could read
    // past it. Moving on by one byte keeps callers' loops advancing.
    if (length == 0 || at + length > text.size()) {
        ++at;
        return 0xfffd;
    }
    // The mask keeps the payload bits of the first byte: 0x1f for two bytes, 0x0f for three, 0x07
    // for four. With 0xd0 0xb8 this gives 0x10, and the loop makes it 0x10 << 6 | 0x38 = 0x438.
    char32_t point = length == 1 ? lead : lead & (0x7f >> length);
    for (int i = 1; i < length; ++i) {
        // Only the first byte is skipped, so the byte that broke the sequence is read again as a
        // possible start of its own.
        if ((byte(at + i) & 0xc0) != 0x80) {
            ++at;
            return 0xfffd;
        }
        point = point << 6 | (byte(at + i) & 0x3f);
    }
    at += length;
    return point;
}

// The reverse of nextCodePoint(): 0x438 is below 0x800 and becomes 0xc0 | 0x10 = 0xd0, then 0x80 |
// 0x38 = 0xb8.
void appendUtf8(std::string& text, char32_t point)
{
    if (point < 0x80) {
        text += char(point);
    } else if (point < 0x800) {
        text += char(0xc0 | point >> 6);
        text += char(0x80 | (point & 0x3f));
    } else if (point < 0x10000) {
        text += char(0xe0 | point >> 12);
        text += char(0x80 | (point >> 6 & 0x3f));
        text += char(0x80 | (point & 0x3f));
    } else {
        text += char(0xf0 | point >> 18);
        text += char(0x80 | (point >> 12 & 0x3f));
        text += char(0x80 | (point >> 6 & 0x3f));
        text += char(0x80 | (point & 0x3f));
    }
}

// Lower case for the alphabets of the language names above: Latin with its accents, Greek
// and Cyrillic.
char32_t lowered(char32_t c)
{
    // In these ranges the small letter lies 0x20 above its capital, as 0xc9 (É) and 0xe9 (é). 0xd7
    // is the multiplication sign, which has no case.
    if ((c >= 'A' && c <= 'Z') || (c >= 0xc0 && c <= 0xde && c != 0xd7) ||
        (c >= 0x391 && c <= 0x3a9) || (c >= 0x410 && c <= 0x42f))
        return c + 0x20;
    // The Cyrillic capitals before 0x410 lie 0x50 below their small letters: 0x406 (І) becomes
    // 0x456, the value isOnlyUkrainian() compares with.
    if (c >= 0x400 && c <= 0x40f)
        return c + 0x50;
    // From 0x100 to 0x17f capitals and small letters alternate, the capital mostly on the even
    // number, but on the odd one in these two stretches: 0x15a (Ś) becomes 0x15b, 0x141 (Ł)
    // becomes 0x142. Without their exclusion, 0x138 and 0x178 would turn into the capitals 0x139
    // and 0x179.
    const bool oddUpper = (c >= 0x139 && c <= 0x148) || (c >= 0x179 && c <= 0x17e);
    if ((c >= 0x100 && c <= 0x17f && (c % 2 == 1) == oddUpper && c != 0x138 && c != 0x149 &&
         c != 0x178 && c != 0x17f) ||
        (c >= 0x490 && c <= 0x4bf && c % 2 == 0))
        return c + 1;
    return c;
}

bool isLetter(char32_t c)
{
    // From 0xc0 up everything counts as a letter, so names are split by ASCII digits, spaces and
    // signs such as '-' and '_', and by the rest below 0xc0.
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c >= 0xc0;
}

// The words of a file name, lower-cased: runs of letters between anything else.
std::vector<std::string> nameWords(std::string_view fileName)
{
    // Drops the folders and the last extension, which would otherwise add words:
    // "lists/Deutsch-Englisch.txt" leaves "Deutsch-Englisch".
    const std::string stem = std::filesystem::path(std::string(fileName)).stem().string();
    // The last element is the word being built. It starts empty, and a new one is opened only
    // after a word that has letters, so a run of separators adds no empty words.
    std::vector<std::string> words(1);
    for (size_t at = 0; at < stem.size();) {
        const char32_t c = nextCodePoint(stem, at);
        // nextCodePoint() gives 0xfffd for bytes it cannot read, which isLetter() would accept;
        // here it separates words instead.
        if (isLetter(c) && c != 0xfffd)
            appendUtf8(words.back(), lowered(c));
        else if (!words.back().empty())
            words.emplace_back();
    }
    // A name that ends in a separator, or has no letters, leaves an empty element at the end. The
    // result may therefore be an empty list.
    if (words.back().empty())
        words.pop_back();
    return words;
}

// Matches whole words only, and expects them lower-cased by nameWords(): "german" and "ger" give
// "de", "germans" gives nothing.
std::optional<std::string> languageNamed(const std::string& word)
{
    for (const NamedLanguage& language : kNamedLanguages) {
        if (word == language.code)
            return language.code;
        for (const char* name : language.names)
            if (word == name)
                return language.code;
    }
    return std::nullopt;
}

// The two languages a file name names, in the order it names them.
std::optional<SideLanguages> languagesNamed(std::string_view fileName)
{
    std::vector<std::string> named;
    for (const std::string& word : nameWords(fileName))
        if (const auto code = languageNamed(word))
            named.push_back(*code);
    // Words that name no language are ignored, so "my-english-german-words" still gives en and de.
    // One name, or three, leaves the sides unclear and the guess to the scripts. A language named
    // twice counts as two.
    if (named.size() != 2)
        return std::nullopt;
    return SideLanguages{named[0], named[1]};
}

// The order matters: languageOfScript() adds up the letters from Latin on, so Other must stay
// before it, and Count must stay last, as it sizes the array of counts.
enum class Script {
    Other,
    Latin,
    Cyrillic,
    Greek,
    Armenian,
    Hebrew,
    Arabic,
    Devanagari,
    Thai,
    Georgian,
    Hangul,
    Kana,
    Han,
    Count
};

// Finds the first range that holds the character, both ends included. Digits, spaces, ASCII
// punctuation and the 0xfffd of unreadable bytes lie in none and come out as Other.
Script scriptOf(char32_t c)
{
    struct Range {
        char32_t first, last;
        Script script;
    };
    static constexpr Range kRanges[] = {
        {'A', 'Z', Script::Latin},          {'a', 'z', Script::Latin},
        {0xc0, 0x24f, Script::Latin},       {0x370, 0x3ff, Script::Greek},
        {0x400, 0x52f, Script::Cyrillic},   {0x530, 0x58f, Script::Armenian},
        {0x590, 0x5ff, Script::Hebrew},     {0x600, 0x6ff, Script::Arabic},
        {0x900, 0x97f, Script::Devanagari}, {0xe00, 0xe7f, Script::Thai},
        {0x10a0, 0x10ff, Script::Georgian}, {0x1100, 0x11ff, Script::Hangul},
        {0x1e00, 0x1eff, Script::Latin},    {0x1f00, 0x1fff, Script::Greek},
        {0x3040, 0x30ff, Script::Kana},     {0x4e00, 0x9fff, Script::Han},
        {0xac00, 0xd7af, Script::Hangul},
    };
    for (const Range& range : kRanges)
        if (c >= range.first && c <= range.last)
            return range.script;
    return Script::Other;
}

// Letters that Ukrainian writes and Russian does not (і ї є ґ), and the reverse (ы э ъ ё).
bool isOnlyUkrainian(char32_t c)
{
    // Lowered first, so that capitals count as well and one comparison for each letter is enough.
    c = lowered(c);
    return c == 0x456 || c == 0x457 || c == 0x454 || c == 0x491;
}
bool isOnlyRussian(char32_t c)
{
    c = lowered(c);
    return c == 0x44b || c == 0x44d || c == 0x44a || c == 0x451;
}

// Running totals for one side of the list, where add() is called once for each entry. The letters
// told apart by isOnlyUkrainian() and isOnlyRussian() are counted in Cyrillic too.
struct ScriptCount {
    std::array<int, size_t(Script::Count)> letters{};
    int ukrainian = 0;
    int russian = 0;

    void add(std::string_view text)
    {
        for (size_t at = 0; at < text.size();) {
            const char32_t c = nextCodePoint(text, at);
            ++letters[size_t(scriptOf(c))];
            ukrainian += isOnlyUkrainian(c);
            russian += isOnlyRussian(c);
        }
    }
};

// Far more entries than any guess needs, few enough that a guess costs nothing at a Load.
constexpr int kEntriesLookedAt = 300;

// The language a side's script tells, where nine of ten of its letters are of one script that
// says one language.
std::optional<std::string> languageOfScript(const ScriptCount& count,
                                            std::string_view interfaceLanguage)
{
    // Other is left out of the total, so numbers and punctuation in the entries do not lower a
    // script's share.
    int letters = 0;
    for (size_t s = size_t(Script::Latin); s < count.letters.size(); ++s)
        letters += count.letters[s];
    const auto share = [&](Script script) { return count.letters[size_t(script)]; };
    // In whole numbers: 45 letters of 50 pass, as 450 >= 450, while 44 do not. Without the test
    // for letters, a side that has none would pass the first question and be taken for Cyrillic.
    const auto clearly = [&](int n) { return letters > 0 && n * 10 >= letters * 9; };
    if (clearly(share(Script::Cyrillic))) {
        // Telling letters decide only when those of the other language are absent. With both kinds
        // or neither, the interface's language breaks the tie.
        if (count.ukrainian > 0 && count.russian == 0)
            return "uk";
        if (count.russian > 0 && count.ukrainian == 0)
            return "ru";
        return interfaceLanguage == "uk" ? "uk" : "ru";
    }
    // Japanese writes kana among its Chinese characters.
    if (share(Script::Kana) > 0 && clearly(share(Script::Kana) + share(Script::Han)))
        return "ja";
    // Latin is absent because many languages share it, so such a side ends with no answer. Han
    // stands for Chinese only because text with enough kana has already returned above.
    static constexpr std::pair<Script, const char*> kOneLanguage[] = {
        {Script::Greek, "el"},    {Script::Armenian, "hy"},   {Script::Hebrew, "he"},
        {Script::Arabic, "ar"},   {Script::Devanagari, "hi"}, {Script::Thai, "th"},
        {Script::Georgian, "ka"}, {Script::Hangul, "ko"},     {Script::Han, "zh"},
    };
    for (const auto& [script, code] : kOneLanguage)
        if (clearly(share(script)))
            return code;
    return std::nullopt;
}

} // namespace

SideLanguages guessSideLanguages(std::string_view fileName, const std::vector<WordPair>& entries,
                                 int count, std::string_view interfaceLanguage,
                                 const platform::TextEncoding& encoding)
{
    // Two names in the file name settle both sides, and the entries are then not read at all.
    if (const auto named = languagesNamed(fileName))
        return *named;
    ScriptCount left;
    ScriptCount right;
    // The smallest of the three keeps the index within the entries even if count is larger; with a
    // count of zero both sides take the fallback.
    const int looked = std::min({count, kEntriesLookedAt, int(entries.size())});
    for (int i = 0; i < looked; ++i) {
        left.add(encoding.toUtf8(entries[i][kLeftPart]));
        right.add(encoding.toUtf8(entries[i][kRightPart]));
    }
    const std::string fallback(interfaceLanguage);
    // Each side is decided alone: Greek words on the left and Latin ones on the right, with the
    // interface in "en", give "el" and "en".
    return {languageOfScript(left, interfaceLanguage).value_or(fallback),
            languageOfScript(right, interfaceLanguage).value_or(fallback)};
}

std::string languageOfInterface(std::string_view langName)
{
    for (const auto& [file, code] : kInterfaceFiles)
        if (langName == file)
            return std::string(code);
    // A name outside the table, such as a user's own "Deutsch", is looked up like a file name's
    // words. It must be a single word: "my german" ends as "en".
    const std::vector<std::string> words = nameWords(langName);
    if (words.size() == 1)
        if (const auto named = languageNamed(words.front()))
            return *named;
    return "en";
}

const std::vector<std::string>& knownLanguages()
{
    // Built at the first call and kept until the program ends, so the returned reference stays
    // valid.
    static const std::vector<std::string> codes = [] {
        std::vector<std::string> all;
        for (const NamedLanguage& language : kNamedLanguages)
            all.push_back(language.code);
        return all;
    }();
    return codes;
}

} // namespace nivordo
