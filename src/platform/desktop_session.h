#pragma once

#include <string>

#include "core/environment.h"

namespace kelmtor {

// Whether the user's desktop session is a Wayland one (XDG_SESSION_TYPE, or a
// Wayland display named in WAYLAND_DISPLAY). The program then talks to the
// session's X server (Xwayland), and what it sends reaches X11 programs only.
bool is_wayland_session(const EnvironmentReader& environment);

}  // namespace kelmtor
