#pragma once

#include <string>
#include <string_view>

namespace kelmtor {

// The text with every byte that is not part of well-formed UTF-8 (a stray
// continuation byte, a sequence cut short, an overlong form, a surrogate, a
// code point past U+10FFFF) written as "\xNN", so that it can stand in JSON
// and on a terminal; well-formed text comes back unchanged.
std::string escape_invalid_utf8(std::string_view text);

}  // namespace kelmtor
