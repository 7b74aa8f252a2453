/*
 * Converts key chords between text such as "Ctrl+Shift+S" and a list of key codes, in both
 * directions. Parsing lowers the case, splits at each plus, maps other spellings to the usual ones
 * and looks up the code, giving nothing at the first piece that does not fit. The two writers join
 * the key names or labels with plus signs in the stored order.
 */
#include "actions/key_chord.h"

#include <algorithm>
#include <array>
#include <utility>

#include "core/ini_document.h"
#include "platform/desktop_input.h"

namespace kelmtor {
namespace {

constexpr std::array<std::pair<std::string_view, std::string_view>, 9> kOtherSpellings{{
    {"control", "ctrl"},
    {"super", "win"},
    {"meta", "win"},
    {"escape", "esc"},
    {"return", "enter"},
    {"del", "delete"},
    {"pgup", "pageup"},
    {"pgdn", "pagedown"},
    {"print", "printscreen"},
}};

// The result is a view into the caller's text, so it must not outlive it.
std::string_view trimmed(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
    return s;
}

}  // namespace

std::optional<KeyChord> parse_key_chord(std::string_view text) {
    KeyChord chord;
    const std::string lower = ascii_lower(text);
    std::string_view rest = lower;
    while (true) {
        const auto plus = rest.find('+');
        std::string name(trimmed(rest.substr(0, plus)));
        for (const auto& [other, usual] : kOtherSpellings) {
            if (name == other) name = usual;
        }
        const auto code = key_code(name);
        if (!code) return std::nullopt;
        // Compared by code after the spellings are unified, so "ctrl+control" is refused as a
        // repeat.
        if (std::find(chord.keys.begin(), chord.keys.end(), *code) != chord.keys.end())
            return std::nullopt;
        // Only the last key may be other than a modifier.
        if (!chord.keys.empty() && !is_modifier_key(chord.keys.back())) return std::nullopt;
        chord.keys.push_back(*code);
        // No plus was left, so this was the last key; "ctrl+s" ends here on its second round.
        if (plus == std::string_view::npos) break;
        rest.remove_prefix(plus + 1);
    }
    return chord;
}

std::string key_chord_text(const KeyChord& chord) {
    std::string text;
    for (int code : chord.keys) {
        if (!text.empty()) text += '+';
        text += key_name(code);
    }
    return text;
}

std::string key_chord_label(const KeyChord& chord) {
    std::string text;
    for (int code : chord.keys) {
        if (!text.empty()) text += '+';
        text += key_label(code);
    }
    return text;
}

}  // namespace kelmtor
