/*
 * Detects a Wayland session: a non-empty XDG_SESSION_TYPE decides alone, and only without one does
 * a non-empty WAYLAND_DISPLAY count.
 */
#include "platform/desktop_session.h"

namespace kelmtor {

bool is_wayland_session(const EnvironmentReader& environment) {
    if (const auto type = environment("XDG_SESSION_TYPE"); type && !type->empty())
        return *type == "wayland";
    const auto display = environment("WAYLAND_DISPLAY");
    return display && !display->empty();
}

}  // namespace kelmtor
