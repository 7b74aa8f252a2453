#pragma once

#include <memory>
#include <string>

#include "core/environment.h"
#include "platform/desktop.h"

namespace kelmtor {

// In a Wayland session Xwayland knows X11 programs' windows only: `desktop`
// with its window system made to reach the others through sway's IPC on sway
// ($SWAYSOCK), through the desktop's own window keys on GNOME and KDE, or told
// that it cannot tell the foreground program elsewhere; unchanged outside a
// Wayland session. `said` gets the line for the log (empty: none).
std::shared_ptr<Desktop> with_wayland_windows(std::shared_ptr<Desktop> desktop,
                                              const EnvironmentReader& environment,
                                              std::string* said);

}  // namespace kelmtor
