#pragma once

#include <string>
#include <string_view>

namespace kelmtor {

// The text with every byte that is not part of well-formed UTF-8 (a stray
// continuation byte, a sequence cut short, an overlong form, a surrogate, a
// code point past U+10FFFF) written as "\xNN", so that it can stand in JSON
// and on a terminal; well-formed text comes back unchanged.
std::string escape_invalid_utf8(std::string_view text);

// The first control character of the text in words ("a line break", "a tab",
// "the control character U+001B"), or empty when it has none. Control
// characters are U+0000-U+001F, U+007F and, written in UTF-8, U+0080-U+009F:
// none belongs in a value of a line-by-line settings file.
std::string control_character_in(std::string_view text);

}  // namespace kelmtor
