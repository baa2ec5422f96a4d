// SPDX-FileCopyrightText: The Nivordo developers
// SPDX-License-Identifier: MIT
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace nivordo {

/// The four reading primitives shared by the dictionary and the settings file, over the
/// bytes of a whole file. Byte 26 (Ctrl-Z) marks the end of the text wherever it stands.
class TextReader {
public:
    static constexpr char kEndOfText = 26;

    explicit TextReader(std::string_view text)
        : text_(text), hasEndOfText_(text.find(kEndOfText) != std::string_view::npos)
    {}

    /// The next byte as stored; byte 26 at the end of the text or at a stored 26,
    /// consuming nothing then.
    char readChar();

    /// The bytes up to the next LF, without it. CR LF ends the line, a lone CR is dropped,
    /// byte 26 ends the line's text. Consumes nothing of the line end.
    std::string readLine();

    /// readLine as a view into the text, or into `scratch` when a lone CR must be dropped;
    /// valid until the next call.
    std::string_view readLine(std::string& scratch);

    /// Consumes bytes up to and including the next LF, or to the end of the text.
    void skipLine();

    /// True when no byte is left or the next byte is 26.
    bool eof() const { return pos_ >= text_.size() || text_[pos_] == kEndOfText; }

private:
    std::string_view text_;
    size_t pos_ = 0;
    bool hasEndOfText_; // most texts have none, and their lines need no search for it
    // The first LF at or after the start of the line last read (the text's size when there
    // is none): no LF lies between the position and it, so skipLine need not look again.
    std::optional<size_t> lineFeed_;
};

/// The bytes of `text` up to its first LF, without it, as a plain line split takes them (no
/// CR or byte 26 rules); `text` keeps what follows the LF, or nothing when there is none.
std::string_view takeLine(std::string_view& text);

} // namespace nivordo
