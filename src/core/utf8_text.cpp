/*
 * Works on raw bytes to make text fit for output or to find what does not belong in it. The
 * escaping loop asks one helper for the well-formed sequence at the front, copies it whole or
 * escapes a single byte, and moves on. The control character scan stands apart and does not check
 * that the text is well formed.
 */
#include "core/utf8_text.h"

#include <cstdio>

namespace kelmtor {
namespace {

// The length of the well-formed sequence at the start of `text`, or 0.
std::size_t sequence_length(std::string_view text) {
    // The text must not be empty, since byte 0 is read before any size check. The cast keeps bytes
    // from 0x80 up from turning negative where char is signed.
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
    const unsigned char c = byte(0);
    if (c < 0x80) return 1;
    std::size_t length = 0;
    // The bounds narrow for some first bytes: E0 80 80 fails because 80 is below A0.
    unsigned char low = 0x80, high = 0xbf;  // the second byte's range
    if (c >= 0xc2 && c <= 0xdf) {
        length = 2;
    } else if (c >= 0xe0 && c <= 0xef) {
        length = 3;
        if (c == 0xe0) low = 0xa0;   // no overlong forms
        if (c == 0xed) high = 0x9f;  // no surrogates
    } else if (c >= 0xf0 && c <= 0xf4) {
        length = 4;
        if (c == 0xf0) low = 0x90;
        if (c == 0xf4) high = 0x8f;  // nothing past U+10FFFF
    } else {
        return 0;
    }
    // The size is tested first, so a sequence cut short is not read past its end.
    if (text.size() < length || byte(1) < low || byte(1) > high) return 0;
    for (std::size_t i = 2; i < length; ++i)
        if ((byte(i) & 0xc0) != 0x80) return 0;
    return length;
}

}  // namespace

std::string escape_invalid_utf8(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    while (!text.empty()) {
        const std::size_t length = sequence_length(text);
        if (length > 0) {
            out.append(text.substr(0, length));
            text.remove_prefix(length);
        } else {
            char escaped[8];
            std::snprintf(escaped, sizeof escaped, "\\x%02X", static_cast<unsigned char>(text[0]));
            out += escaped;
            // Dropping one byte lets the scan resume at the next: C0 AF is escaped as two separate
            // bytes.
            text.remove_prefix(1);
        }
    }
    return out;
}

std::string control_character_in(std::string_view text) {
    for (std::size_t i = 0; i < text.size(); ++i) {
        const auto c = static_cast<unsigned char>(text[i]);
        // 0x100 is above any byte value and stands for "nothing found here".
        unsigned code = 0x100;
        if (c < 0x20 || c == 0x7f) {
            code = c;
        } else if (c == 0xc2 && i + 1 < text.size()) {
            // The pair C2 85 gives U+0085, while 85 without C2 before it is passed over.
            const auto next = static_cast<unsigned char>(text[i + 1]);
            if (next >= 0x80 && next <= 0x9f) code = next;
        }
        if (code == 0x100) continue;
        if (code == '\n' || code == '\r') return "a line break";
        if (code == '\t') return "a tab";
        char name[40];
        std::snprintf(name, sizeof(name), "the control character U+%04X", code);
        return name;
    }
    return {};
}

}  // namespace kelmtor
