// SPDX-FileCopyrightText: The Nivordo developers
// SPDX-License-Identifier: MIT
#include "platform/runtime/text_encoding.h"

#include <uchardet/uchardet.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <iconv.h>
#include <memory>
#include <optional>
#include <utility>

namespace nivordo::platform {

namespace {

constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";
constexpr std::string_view kReplacementCharacter = "\xEF\xBF\xBD";

bool isHigh(char c)
{
    return static_cast<unsigned char>(c) >= 0x80;
}

// Bytes 128 to 159 are control characters in every ISO-8859 page and never stand in text;
// the Windows pages put letters and punctuation there.
bool hasC1Bytes(std::string_view bytes)
{
    return std::ranges::any_of(bytes, [](char c) {
        const auto b = static_cast<unsigned char>(c);
        return b >= 0x80 && b <= 0x9F;
    });
}

// The detector's time grows faster than its input (about 60 microseconds for 512 bytes, 160 for
// 1024), so it is given the file's lines that hold letters outside ASCII, in file order, up to
// this many bytes: enough to tell a code page (the shipped lists and language files in every
// legacy page they come in are decided alike at 512 and 1024 bytes), and quick beside reading
// the file.
constexpr size_t kDetectorSample = 512;

std::string detectorSample(std::string_view bytes)
{
    std::string sample;
    auto high = std::ranges::find_if(bytes, isHigh);
    while (high != bytes.end() && sample.size() < kDetectorSample) {
        const size_t at = static_cast<size_t>(high - bytes.begin());
        const size_t lf = bytes.rfind('\n', at);
        const size_t start = lf == std::string_view::npos ? 0 : lf + 1;
        const size_t end = std::min(bytes.find('\n', at), bytes.size() - 1) + 1;
        sample.append(bytes.substr(start, std::min(end - start, kDetectorSample - sample.size())));
        high = std::find_if(bytes.begin() + static_cast<std::ptrdiff_t>(end), bytes.end(), isHigh);
    }
    return sample;
}

std::string detectorAnswer(std::string_view bytes)
{
    const std::unique_ptr<std::remove_pointer_t<uchardet_t>, void (*)(uchardet_t)> detector(
        uchardet_new(), uchardet_delete);
    if (!detector || uchardet_handle_data(detector.get(), bytes.data(), bytes.size()) != 0)
        return {};
    uchardet_data_end(detector.get());
    return uchardet_get_charset(detector.get());
}

// The detector's answer kept to the code pages that such files are written in. An ISO-8859
// answer for a text with bytes 128 to 159 is the Windows page built on it, whose letters share
// its places; Mac Cyrillic, which differs from windows-1251 only in capitals, is the
// detector's answer for windows-1251 texts of mostly small letters.
std::optional<std::string> keptCodePage(const std::string& answer, std::string_view bytes)
{
    if (answer.starts_with("WINDOWS-125") || answer == "KOI8-R" || answer == "KOI8-U")
        return answer;
    if (answer == "MAC-CYRILLIC")
        return "WINDOWS-1251";
    if (!answer.starts_with("ISO-8859-"))
        return std::nullopt;
    if (!hasC1Bytes(bytes))
        return answer;
    static const std::array<std::pair<std::string_view, std::string_view>, 7> windowsSibling = {{
        {"ISO-8859-1", "WINDOWS-1252"},
        {"ISO-8859-2", "WINDOWS-1250"},
        {"ISO-8859-7", "WINDOWS-1253"},
        {"ISO-8859-8", "WINDOWS-1255"},
        {"ISO-8859-9", "WINDOWS-1254"},
        {"ISO-8859-13", "WINDOWS-1257"},
        {"ISO-8859-15", "WINDOWS-1252"},
    }};
    const auto sibling =
        std::ranges::find(windowsSibling, answer, &decltype(windowsSibling)::value_type::first);
    if (sibling == windowsSibling.end())
        return std::nullopt;
    return std::string(sibling->second);
}

} // namespace

class Converter {
public:
    explicit Converter(const std::string& from) : cd_(::iconv_open("UTF-8", from.c_str())) {}
    ~Converter()
    {
        if (valid())
            ::iconv_close(cd_);
    }
    Converter(const Converter&) = delete;
    Converter& operator=(const Converter&) = delete;

    bool valid() const { return cd_ != reinterpret_cast<iconv_t>(-1); }

    // Every byte of a single-byte page takes at most three bytes of UTF-8, U+FFFD too.
    std::string convert(std::string_view bytes)
    {
        std::string out(bytes.size() * 3 + 8, '\0');
        char* in = const_cast<char*>(bytes.data());
        size_t inLeft = bytes.size();
        char* to = out.data();
        size_t outLeft = out.size();
        while (inLeft > 0) {
            if (::iconv(cd_, &in, &inLeft, &to, &outLeft) != static_cast<size_t>(-1) ||
                errno != EILSEQ || outLeft < kReplacementCharacter.size())
                break;
            // A byte the page leaves undefined: shown as U+FFFD, and on with the next.
            std::memcpy(to, kReplacementCharacter.data(), kReplacementCharacter.size());
            to += kReplacementCharacter.size();
            outLeft -= kReplacementCharacter.size();
            ++in;
            --inLeft;
        }
        // A page that combines letters with their marks may hold back the last one.
        ::iconv(cd_, nullptr, nullptr, &to, &outLeft);
        out.resize(out.size() - outLeft);
        return out;
    }

private:
    iconv_t cd_;
};

TextEncoding::TextEncoding(std::string codePage)
    : name_(std::move(codePage)),
      converter_(isUtf8() ? nullptr : std::make_shared<Converter>(name_))
{}

std::string TextEncoding::toUtf8(std::string_view bytes) const
{
    if (isUtf8() || std::ranges::none_of(bytes, isHigh))
        return std::string(bytes);
    return converter_ && converter_->valid() ? converter_->convert(bytes) : std::string(bytes);
}

bool isValidUtf8(std::string_view bytes)
{
    const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
    const auto* const end = p + bytes.size();
    while (p != end) {
        // Runs of ASCII eight bytes at a time: most of a word list is ASCII.
        while (end - p >= 8) {
            std::uint64_t block;
            std::memcpy(&block, p, sizeof block);
            if (block & 0x8080808080808080u)
                break;
            p += 8;
        }
        if (p == end)
            break;
        const unsigned char lead = *p;
        if (lead < 0x80) {
            ++p;
            continue;
        }
        const int length = lead >= 0xC2 && lead <= 0xDF   ? 2
                           : lead >= 0xE0 && lead <= 0xEF ? 3
                           : lead >= 0xF0 && lead <= 0xF4 ? 4
                                                          : 0;
        if (length == 0 || end - p < length)
            return false;
        // The second byte's range rules out overlong forms, surrogates and values past U+10FFFF.
        const unsigned char low = lead == 0xE0 ? 0xA0 : lead == 0xF0 ? 0x90 : 0x80;
        const unsigned char high = lead == 0xED ? 0x9F : lead == 0xF4 ? 0x8F : 0xBF;
        if (p[1] < low || p[1] > high)
            return false;
        for (int i = 2; i < length; ++i)
            if ((p[i] & 0xC0) != 0x80)
                return false;
        p += length;
    }
    return true;
}

TextEncoding decideEncoding(std::string_view bytes, std::string_view locale)
{
    if (bytes.starts_with(kByteOrderMark) || isValidUtf8(bytes))
        return TextEncoding();
    if (std::optional<std::string> page =
            keptCodePage(detectorAnswer(detectorSample(bytes)), bytes))
        return TextEncoding(std::move(*page));
    return TextEncoding(windowsCodePage(locale));
}

std::string windowsCodePage(std::string_view locale)
{
    const std::string_view language = locale.substr(0, locale.find_first_of("_.@"));
    static const std::array<std::pair<std::string_view, std::string_view>, 25> pages = {{
        {"be", "WINDOWS-1251"}, {"bg", "WINDOWS-1251"}, {"mk", "WINDOWS-1251"},
        {"ru", "WINDOWS-1251"}, {"sr", "WINDOWS-1251"}, {"uk", "WINDOWS-1251"},
        {"cs", "WINDOWS-1250"}, {"hr", "WINDOWS-1250"}, {"hu", "WINDOWS-1250"},
        {"pl", "WINDOWS-1250"}, {"ro", "WINDOWS-1250"}, {"sk", "WINDOWS-1250"},
        {"sl", "WINDOWS-1250"}, {"sq", "WINDOWS-1250"}, {"el", "WINDOWS-1253"},
        {"az", "WINDOWS-1254"}, {"tr", "WINDOWS-1254"}, {"he", "WINDOWS-1255"},
        {"ar", "WINDOWS-1256"}, {"fa", "WINDOWS-1256"}, {"ur", "WINDOWS-1256"},
        {"et", "WINDOWS-1257"}, {"lt", "WINDOWS-1257"}, {"lv", "WINDOWS-1257"},
        {"vi", "WINDOWS-1258"},
    }};
    const auto page = std::ranges::find(pages, language, &decltype(pages)::value_type::first);
    return std::string(page == pages.end() ? "WINDOWS-1252" : page->second);
}

std::string userLocale()
{
    for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
        const char* value = std::getenv(name);
        if (value && *value)
            return value;
    }
    return {};
}

std::string shownText(std::string_view bytes)
{
    return decideEncoding(bytes, userLocale()).toUtf8(bytes);
}

} // namespace nivordo::platform
