// SPDX-FileCopyrightText: The Nivordo developers
// SPDX-License-Identifier: MIT
#pragma once

#include "lang/ini_file.h"
#include "lang/texts.h"

#include <optional>
#include <string>

namespace nivordo {

/// The current interface language: the language file's name, which is also the section
/// looked up, and the reader bound to its full path.
struct Language {
    std::string LangName;
    std::optional<IniFile> LangIni; // unset until a language is applied

    /// The caption for an English key: the language file's value, or the key itself when the
    /// value is empty or missing, the file is missing, or no reader is bound. UTF-8 text,
    /// whatever code page the language file is written in.
    std::string ReadCaption(const std::string& key) const;
    /// The same lookup with another fallback than the key: for the texts the program adds,
    /// whose keys are no English text.
    std::string ReadCaption(const std::string& key, const std::string& fallback) const;
    /// One of the program's texts: a caption, or an added text under its own key with its
    /// English as the fallback.
    std::string text(Text text) const;
    /// What `error` says, the first line of its message without the full stop: a failed system
    /// call in the message table's English words ("File not found", "I/O error 28"), the
    /// program's own errors in this language.
    std::string errorText(const IoError& error) const;
};

} // namespace nivordo
