// SPDX-FileCopyrightText: The Nivordo developers
// SPDX-License-Identifier: MIT
#include "platform/runtime/text_reader.h"

#include <algorithm>
#include <iterator>

namespace nivordo {

char TextReader::readChar()
{
    if (eof())
        return kEndOfText;
    return text_[pos_++];
}

std::string TextReader::readLine()
{
    std::string scratch;
    return std::string(readLine(scratch));
}

std::string_view TextReader::readLine(std::string& scratch)
{
    // The line's text runs to the next LF or byte 26; every CR in it is either the first half
    // of a CR LF line end or a lone CR, and neither stays in the line. memchr-based finds keep
    // long lines fast.
    std::string_view text = text_.substr(pos_);
    text = text.substr(0, text.find('\n'));
    lineFeed_ = pos_ + text.size();
    if (hasEndOfText_)
        text = text.substr(0, text.find(kEndOfText));
    pos_ += text.size();
    if (text.ends_with('\r'))
        text.remove_suffix(1);
    if (text.find('\r') == std::string_view::npos)
        return text;
    scratch.clear();
    std::ranges::copy_if(text, std::back_inserter(scratch), [](char c) { return c != '\r'; });
    return scratch;
}

void TextReader::skipLine()
{
    const size_t lf = lineFeed_ && *lineFeed_ >= pos_ ? *lineFeed_ : text_.find('\n', pos_);
    lineFeed_.reset();
    pos_ = lf >= text_.size() ? text_.size() : lf + 1;
}

std::string_view takeLine(std::string_view& text)
{
    const size_t lineFeed = std::min(text.find('\n'), text.size());
    const std::string_view line = text.substr(0, lineFeed);
    text.remove_prefix(std::min(lineFeed + 1, text.size()));
    return line;
}

} // namespace nivordo
