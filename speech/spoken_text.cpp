// SPDX-FileCopyrightText: The Nivordo developers
// SPDX-License-Identifier: MIT
#include "speech/spoken_text.h"

namespace nivordo {

namespace {

// The display areas read "&" as the controls do: "&x" underlines x, "&&" shows one "&", a last
// "&" shows as itself.
std::string withoutAccessKeyMarks(std::string_view shown)
{
    std::string text;
    for (size_t i = 0; i < shown.size(); ++i) {
        if (shown[i] == '&' && i + 1 < shown.size())
            ++i;
        text += shown[i];
    }
    return text;
}

// Where the note opened at `open` ends, its own nested notes included; npos when it never does.
size_t noteEnd(std::string_view text, size_t open)
{
    int depth = 0;
    for (size_t i = open; i < text.size(); ++i) {
        if (text[i] == '(' || text[i] == '[')
            ++depth;
        else if ((text[i] == ')' || text[i] == ']') && --depth == 0)
            return i;
    }
    return std::string_view::npos;
}

std::string withoutNotes(std::string_view text)
{
    std::string kept;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '(' || text[i] == '[') {
            if (const size_t end = noteEnd(text, i); end != std::string_view::npos) {
                kept += ' ';
                i = end;
                continue;
            }
        }
        kept += text[i];
    }
    return kept;
}

bool isBlank(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v';
}

std::string withBlanksTogether(std::string_view text)
{
    std::string result;
    bool blankBefore = false;
    for (const char c : text) {
        if (isBlank(c)) {
            blankBefore = !result.empty();
            continue;
        }
        if (blankBefore)
            result += ' ';
        blankBefore = false;
        result += c;
    }
    return result;
}

} // namespace

std::string spokenText(std::string_view shown)
{
    return withBlanksTogether(withoutNotes(withoutAccessKeyMarks(shown)));
}

} // namespace nivordo
