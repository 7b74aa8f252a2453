#pragma once

// The input role of the desktop: the pointer, the buttons, the wheel and the
// keys, and letting go of whatever the program holds. A backend that can only
// inject input (kernel input devices, a compositor's input protocol)
// implements this role alone. Every operation reports failure with a false
// result; none throws, none blocks for more than a few milliseconds.

#include <optional>
#include <string>
#include <vector>

namespace kelmtor {

// Virtual-key codes of the keys the program sends (the Windows numbering).
namespace vk {
inline constexpr int backspace = 0x08, tab = 0x09, enter = 0x0d, shift = 0x10, ctrl = 0x11,
                     alt = 0x12, escape = 0x1b, space = 0x20, page_up = 0x21, page_down = 0x22,
                     end = 0x23, home = 0x24, left = 0x25, up = 0x26, right = 0x27, down = 0x28,
                     printscreen = 0x2c, insert = 0x2d, del = 0x2e, c = 0x43, d = 0x44, h = 0x48,
                     v = 0x56, z = 0x5a, win = 0x5b, f1 = 0x70, volume_mute = 0xad,
                     volume_down = 0xae, volume_up = 0xaf, media_next = 0xb0, media_previous = 0xb1,
                     media_play_pause = 0xb3;
}  // namespace vk

// The automation channel's key name of a code ("ctrl", "left", "c", "f5",
// ...), or empty for a code it has no name for; and back.
std::string key_name(int code);
std::optional<int> key_code(const std::string& name);
// Ctrl, Alt, Shift and Win.
bool is_modifier_key(int code);
// The key as a person reads it: "Ctrl", "Esc", "V", "F5", "PageUp", "Play/Pause".
std::string key_label(int code);

enum class MouseButton { left, right };

class DesktopInput {
  public:
    virtual ~DesktopInput() = default;

    // Moves the pointer to a desktop pixel (monitors left of or above the
    // primary one may lie at negative coordinates).
    virtual bool set_cursor_pos(int x, int y) = 0;
    virtual bool move_pointer_relative(int dx, int dy) = 0;
    virtual bool key_event(int code, bool down) = 0;
    // Keys pressed in the order given and released in reverse order.
    virtual bool key_combination(const std::vector<int>& codes) = 0;
    // Press or release at the current pointer position.
    virtual bool mouse_button(MouseButton button, bool down) = 0;
    // Wheel turns in wheel units (120 = one notch); positive is up or right.
    virtual bool scroll(int amount) = 0;
    virtual bool scroll_horizontal(int amount) = 0;
    // Releases every key and button this program pressed and has not released.
    virtual void release_held_input() = 0;
};

}  // namespace kelmtor
