#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kelmtor {

// A key chord a gesture sends: modifier keys held in order, then at most one
// other key, last (Ctrl+V, Win+D, Esc, Ctrl+Shift+F5). Virtual-key codes.
struct KeyChord {
    std::vector<int> keys;

    bool empty() const { return keys.empty(); }
    bool operator==(const KeyChord&) const = default;
};

// Reads a chord as the settings file writes it: key names joined by "+"
// ("ctrl+v", "win+d", "esc", "ctrl + shift + f5"), any case, with blanks
// around the names. Names: ctrl, alt, shift, win; a to z, 0 to 9, f1 to f24;
// space, enter, tab, esc, backspace, insert, delete, home, end, pageup,
// pagedown, left, right, up, down, printscreen, playpause, nexttrack,
// prevtrack, volumemute, volumedown, volumeup; and the usual other spellings
// (control, super, meta, escape, return, del, pgup, pgdn). Nothing when the
// text is no chord: an unknown name, a key named twice, or a key that is not
// a modifier anywhere but last.
std::optional<KeyChord> parse_key_chord(std::string_view text);

// The chord as the settings file writes it: "ctrl+v".
std::string key_chord_text(const KeyChord& chord);
// The chord as a person reads it: "Ctrl+V", "Esc", "Win+D", "Play/Pause".
std::string key_chord_label(const KeyChord& chord);

}  // namespace kelmtor
