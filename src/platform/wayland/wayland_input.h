#pragma once

#include <memory>
#include <string>

#include "platform/evdev/evdev_input.h"

namespace kelmtor {

// The input role through a wlroots compositor's virtual pointer and virtual
// keyboard (sway and the other wlroots desktops), unprivileged. The devices
// are made now, on a connection of their own to the compositor of
// WAYLAND_DISPLAY (or `display`), and kept until the object goes; the
// compositor's outputs give the desktop's rectangle, `area` when they do not.
// Null, with `error` saying why, when the compositor does not answer or
// offers either protocol not.
std::unique_ptr<DesktopInput> open_wayland_input(DesktopAreaSource area, std::string* error = nullptr,
                                                 const char* display = nullptr);
// The same for the desktop factory, `desktop`'s monitors standing in for the outputs.
std::unique_ptr<DesktopInput> open_wayland_input(const Desktop& desktop, std::string* error);

}  // namespace kelmtor
