// SPDX-FileCopyrightText: The Nivordo developers
// SPDX-License-Identifier: MIT
#pragma once

#include <memory>
#include <string>
#include <string_view>

namespace nivordo::platform {

class Converter;

/// How the bytes of one file become text on the screen: UTF-8, or the legacy single-byte code
/// page it was written in. Only the screen decodes; the bytes themselves never change.
class TextEncoding {
public:
    static constexpr std::string_view kUtf8 = "UTF-8";

    TextEncoding() = default; // UTF-8
    /// A code page by its iconv name, for example "WINDOWS-1251".
    explicit TextEncoding(std::string codePage);

    const std::string& name() const { return name_; }
    bool isUtf8() const { return name_ == kUtf8; }

    /// `bytes` as UTF-8 text. UTF-8 is passed through as it stands (the screen replaces an
    /// invalid sequence); in a code page, a byte it leaves undefined becomes U+FFFD.
    std::string toUtf8(std::string_view bytes) const;

    bool operator==(const TextEncoding& other) const { return name_ == other.name_; }

private:
    std::string name_{kUtf8};
    // Opened once per decision, not per string: the display areas decode at every phase.
    std::shared_ptr<Converter> converter_;
};

/// Decides a file's encoding from all of its bytes: UTF-8 when they are valid UTF-8 (plain
/// ASCII included) or start with a UTF-8 byte-order mark; otherwise the code page that the
/// detector finds, kept to those that word lists and language files are really written in;
/// where it finds none of them, the Windows code page of `locale`.
TextEncoding decideEncoding(std::string_view bytes, std::string_view locale);

/// True when `bytes` are well-formed UTF-8: no overlong forms, surrogates or code points
/// above U+10FFFF.
bool isValidUtf8(std::string_view bytes);

/// The Windows code page of the language of a locale name such as "ru_RU.UTF-8":
/// "WINDOWS-1251" for Russian, "WINDOWS-1252" for any language without a code page of its own.
std::string windowsCodePage(std::string_view locale);

/// The locale whose language settles an unsure case: the first of LC_ALL, LC_MESSAGES and
/// LANG that is set and not empty.
std::string userLocale();

/// `bytes` decoded by their own decision under the user's locale: for a single string that
/// stands alone, such as a path.
std::string shownText(std::string_view bytes);

} // namespace nivordo::platform
