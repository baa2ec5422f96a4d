// SPDX-FileCopyrightText: The Nivordo developers
// SPDX-License-Identifier: MIT
#pragma once

// Small word lists in the languages whose users come with legacy single-byte files, each
// with the code page such a file is written in. The words are UTF-8 here; a test writes
// them in the code page through iconv, as a Windows editor would have saved them.

#include <cerrno>
#include <iconv.h>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace nivordo::test {

// Holds a fixed table of word lists and the helpers that turn a list into the bytes a test needs.
// A row's list and code page go to encodeAs(), which gives the single-byte form of the text, while
// withCrLf() works on the UTF-8 text and changes only its line ends. The table is read-only and
// the helpers keep no state between calls, so they can be used in any order. A list may use only
// characters that its code page holds, since encodeAs() throws on the first one it cannot convert.
struct LanguageSample {
    // Not unique: "russian" stands in two rows, with WINDOWS-1251 and with KOI8-R, so a row is
    // identified by this name together with its code page.
    const char* name;
    // Must be spelled as iconv_open() knows it, because encodeAs() passes it on unchanged as the
    // target encoding.
    const char* codePage; // iconv's name
    // ";" then one "word;English" pair a line, LF line ends
    const char* list;
};

inline const std::vector<LanguageSample>& languageSamples()
{
    // Built on the first call and kept until the program ends, so references to the table and its
    // rows stay valid between calls.
    static const std::vector<LanguageSample> samples = {
        {"russian", "WINDOWS-1251",
         "собака;dog\nкошка;cat\nдом;house\nокно;window\nкнига;book\nвода;water\nхлеб;bread\n"
         "молоко;milk\nсолнце;sun\nлуна;moon\nдерево;tree\nрека;river\nгород;city\n"
         "друг;friend\nучитель;teacher\nёлка;fir tree\nЯблоко;Apple\n"},
        {"russian", "KOI8-R",
         "собака;dog\nкошка;cat\nдом;house\nокно;window\nкнига;book\nвода;water\nхлеб;bread\n"
         "молоко;milk\nсолнце;sun\nлуна;moon\nдерево;tree\nрека;river\nгород;city\n"
         "друг;friend\nучитель;teacher\nёлка;fir tree\nЯблоко;Apple\n"},
        {"ukrainian", "WINDOWS-1251",
         "собака;dog\nкіт;cat\nбудинок;house\nвікно;window\nкнижка;book\nвода;water\n"
         "хліб;bread\nмолоко;milk\nсонце;sun\nмісяць;moon\nдерево;tree\nрічка;river\n"
         "місто;city\nдруг;friend\nїжа;food\nґанок;porch\nєнот;raccoon\nІван;John\n"},
        {"polish", "WINDOWS-1250",
         "pies;dog\nkot;cat\ndom;house\nokno;window\nksiążka;book\nwoda;water\nchleb;bread\n"
         "mleko;milk\nsłońce;sun\nksiężyc;moon\ndrzewo;tree\nrzeka;river\nmiasto;city\n"
         "przyjaciel;friend\nźródło;spring\nżółw;turtle\ngęś;goose\nłódź;boat\nściana;wall\n"
         "Śląsk;Silesia\n"},
        {"czech", "WINDOWS-1250",
         "pes;dog\nkočka;cat\ndům;house\nokno;window\nkniha;book\nvoda;water\nchléb;bread\n"
         "mléko;milk\nslunce;sun\nměsíc;moon\nstrom;tree\nřeka;river\nměsto;city\n"
         "přítel;friend\nškola;school\nžena;woman\nďábel;devil\nšťastný;happy\nkůň;horse\n"
         "úterý;Tuesday\n"},
        {"french", "WINDOWS-1252",
         "chien;dog\nchat;cat\nmaison;house\nfenêtre;window\nlivre;book\neau;water\n"
         "pain;bread\nlait;milk\nsoleil;sun\nlune;moon\narbre;tree\nrivière;river\n"
         "ville;city\nami;friend\ncœur;heart\nœuf;egg\ngarçon;boy\nélève;pupil\n"
         "Noël;Christmas\noù;where\nété;summer\nforêt;forest\n"},
        {"german", "WINDOWS-1252",
         "Hund;dog\nKatze;cat\nHaus;house\nFenster;window\nBuch;book\nWasser;water\n"
         "Brot;bread\nMilch;milk\nSonne;sun\nMond;moon\nBaum;tree\nFluss;river\nStadt;city\n"
         "Freund;friend\nStraße;street\nGröße;size\nMädchen;girl\nKäse;cheese\nTür;door\n"
         "Übung;exercise\nÖl;oil\nschön;beautiful\n"},
        {"greek", "WINDOWS-1253",
         "σκύλος;dog\nγάτα;cat\nσπίτι;house\nπαράθυρο;window\nβιβλίο;book\nνερό;water\n"
         "ψωμί;bread\nγάλα;milk\nήλιος;sun\nφεγγάρι;moon\nδέντρο;tree\nποτάμι;river\n"
         "πόλη;city\nφίλος;friend\nθάλασσα;sea\nουρανός;sky\nΆνοιξη;spring\n"},
        {"turkish", "WINDOWS-1254",
         "köpek;dog\nkedi;cat\nev;house\npencere;window\nkitap;book\nsu;water\nekmek;bread\n"
         "süt;milk\ngüneş;sun\nay;moon\nağaç;tree\nnehir;river\nşehir;city\narkadaş;friend\n"
         "öğretmen;teacher\nılık;lukewarm\nİstanbul;Istanbul\nçiçek;flower\n"},
        {"hebrew", "WINDOWS-1255",
         "כלב;dog\nחתול;cat\nבית;house\nחלון;window\nספר;book\nמים;water\nלחם;bread\n"
         "חלב;milk\nשמש;sun\nירח;moon\nעץ;tree\nנהר;river\nעיר;city\nחבר;friend\nים;sea\n"
         "שלום;peace\n"},
        {"arabic", "WINDOWS-1256",
         "كلب;dog\nقطة;cat\nبيت;house\nنافذة;window\nكتاب;book\nماء;water\nخبز;bread\n"
         "حليب;milk\nشمس;sun\nقمر;moon\nشجرة;tree\nنهر;river\nمدينة;city\nصديق;friend\n"
         "بحر;sea\nسلام;peace\n"},
        {"lithuanian", "WINDOWS-1257",
         "šuo;dog\nkatė;cat\nnamas;house\nlangas;window\nknyga;book\nvanduo;water\n"
         "duona;bread\npienas;milk\nsaulė;sun\nmėnulis;moon\nmedis;tree\nupė;river\n"
         "miestas;city\ndraugas;friend\nžmogus;person\nąžuolas;oak\nžąsis;goose\n"
         "įrankis;tool\nūsai;moustache\nčia;here\nvyšnia;cherry\n"},
    };
    return samples;
}

/// `text` with CR LF line ends, as the program writes a list back.
inline std::string withCrLf(std::string_view text)
{
    std::string out;
    // Going byte by byte is enough for UTF-8, as no multi-byte character contains the byte of LF.
    // The text must have bare LF ends: an existing CR LF would become CR CR LF.
    for (char c : text)
        out += c == '\n' ? std::string("\r\n") : std::string(1, c);
    return out;
}

/// `utf8` in the code page `codePage`, through iconv; throws where a character has no byte there.
inline std::string encodeAs(const char* codePage, std::string_view utf8)
{
    // The target encoding comes first, the source second.
    iconv_t cd = ::iconv_open(codePage, "UTF-8");
    // iconv_open() reports failure with -1 cast to its handle type, not with a null pointer.
    if (cd == reinterpret_cast<iconv_t>(-1))
        throw std::runtime_error(std::string("no iconv converter to ") + codePage);
    // Room for four bytes per input byte, far more than a single-byte code page needs; the surplus
    // is cut off below.
    std::string out(utf8.size() * 4, '\0');
    // iconv() takes a pointer to non-const input, though it only moves that pointer along and
    // leaves the text unchanged.
    char* in = const_cast<char*>(utf8.data());
    size_t inLeft = utf8.size();
    char* to = out.data();
    size_t outLeft = out.size();
    // Moves both pointers and counts both sizes down. The result is kept so that the converter is
    // closed before the check, on failure too.
    const size_t result = ::iconv(cd, &in, &inLeft, &to, &outLeft);
    ::iconv_close(cd);
    if (result == static_cast<size_t>(-1))
        throw std::runtime_error(std::string("cannot write the sample in ") + codePage);
    // What remains in outLeft was never written. For "дом", 6 bytes in UTF-8, the buffer has 24
    // bytes, 3 are written, outLeft ends at 21 and the size becomes 3.
    out.resize(out.size() - outLeft);
    return out;
}

} // namespace nivordo::test
