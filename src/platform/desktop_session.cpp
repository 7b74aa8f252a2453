/*
 * Decides from two environment variables whether the session is Wayland, and turns that answer
 * into a start-up note or an empty string.
 */
#include "platform/desktop_session.h"

namespace kelmtor {

bool is_wayland_session(const EnvironmentReader& environment) {
    // A nonempty type settles it alone: "x11" gives false even when WAYLAND_DISPLAY is set. Unset
    // or empty falls through to the display.
    if (const auto type = environment("XDG_SESSION_TYPE"); type && !type->empty())
        return *type == "wayland";
    const auto display = environment("WAYLAND_DISPLAY");
    return display && !display->empty();
}

std::string wayland_session_note(const EnvironmentReader& environment) {
    if (!is_wayland_session(environment)) return {};
    return "Wayland session: the pointer and the keys reach X11 programs only (those that run "
           "under Xwayland); Wayland programs do not see them. To control every program, log out "
           "and choose an X11 session on the login screen (for example \"GNOME on Xorg\" under "
           "the gear button).";
}

}  // namespace kelmtor
