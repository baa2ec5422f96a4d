// SPDX-FileCopyrightText: The Nivordo developers
// SPDX-License-Identifier: MIT
#pragma once

#include <string>
#include <string_view>

namespace nivordo {

/// What is spoken for a card that shows `shown` (UTF-8, as the display area has it): the text
/// without its access-key marks ("&x" is "x", "&&" is one "&"), without the notes in
/// parentheses or brackets ("die Leute (pl)" is "die Leute"; one left open stays as text), its
/// blanks run together and trimmed. Empty when nothing is left to speak.
std::string spokenText(std::string_view shown);

} // namespace nivordo
