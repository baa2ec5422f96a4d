// SPDX-FileCopyrightText: The Nivordo developers
// SPDX-License-Identifier: MIT
#include "words/text_reader.h"

#include <algorithm>

namespace nivordo {

char TextReader::readChar()
{
    if (eof())
        return kEndOfText;
    return text_[pos_++];
}

std::string TextReader::readLine()
{
    std::string line;
    for (;;) {
        // Copy the plain run in one go; only CR, LF and 26 need a decision.
        const size_t stop = text_.find_first_of(std::string_view("\r\n\x1a", 3), pos_);
        const size_t end = stop == std::string_view::npos ? text_.size() : stop;
        line.append(text_.substr(pos_, end - pos_));
        pos_ = end;
        if (pos_ >= text_.size() || text_[pos_] != '\r')
            return line;
        if (pos_ + 1 < text_.size() && text_[pos_ + 1] == '\n')
            return line;
        ++pos_; // a lone CR is dropped
    }
}

void TextReader::skipLine()
{
    const size_t lf = text_.find('\n', pos_);
    pos_ = lf == std::string_view::npos ? text_.size() : lf + 1;
}

} // namespace nivordo
