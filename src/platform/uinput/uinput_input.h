#pragma once

#include <memory>
#include <string>

#include "platform/evdev/evdev_input.h"

namespace kelmtor {

// The input role on the kernel's virtual input devices: works under X11 and
// under every Wayland compositor, wherever /dev/uinput (or `path`) opens for
// writing. The devices are made now and kept until the object goes; `area`
// tells the desktop's rectangle (the compositor maps the pointer across it).
// The kernel's keyboard has no keymap: the compositor (or the X server) types
// by the session's, and `layout` tells which key types a letter or digit in it.
// Null, with `error` saying why, when they cannot be made.
std::unique_ptr<DesktopInput> open_uinput_input(DesktopAreaSource area, std::string* error = nullptr,
                                                const std::string& path = "/dev/uinput",
                                                KeyLayout layout = {});
// The same for the desktop factory: the pointer goes over `desktop`'s
// monitors, the letters by its session's keyboard layout.
std::unique_ptr<DesktopInput> open_uinput_input(const Desktop& desktop, std::string* error);

}  // namespace kelmtor
