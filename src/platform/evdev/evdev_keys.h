#pragma once

#include <vector>

namespace kelmtor {

// The Linux input key code (KEY_*, as the kernel, libinput and Wayland
// compositors number keys) of a virtual-key code, or 0 for a code without one.
// Letters and digits are the keys of a US keyboard; the desktop's own layout
// decides what they type.
int evdev_key(int code);

// Every key code `evdev_key` gives, once each, for a virtual keyboard to declare.
std::vector<int> evdev_keys_sent();

}  // namespace kelmtor
