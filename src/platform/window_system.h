#pragma once

// The window-system role of the desktop: the windows of other programs and the
// program's own, as the window manager keeps them.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/desktop_screen.h"

namespace kelmtor {

// An opaque window handle; 0 is no window.
using WindowId = std::uint64_t;

class WindowSystem {
  public:
    virtual ~WindowSystem() = default;

    virtual WindowId foreground_window() = 0;
    virtual std::optional<std::string> window_title(WindowId window) = 0;
    virtual bool is_minimized(WindowId window) = 0;
    virtual bool is_visible(WindowId window) = 0;
    virtual bool minimize(WindowId window) = 0;
    // Maximises; also brings back a minimised window, maximised.
    virtual bool maximize(WindowId window) = 0;
    // Brings a minimised or maximised window back to its normal state.
    virtual bool restore(WindowId window) = 0;
    // Asks the window to close; it decides itself.
    virtual bool request_close(WindowId window) = 0;
    // Makes the window the foreground window, taking the focus from whoever has it.
    virtual bool activate(WindowId window) = 0;
    // The windows below this one, from the nearest down.
    virtual std::vector<WindowId> windows_below(WindowId window) = 0;
    // The top-level window that holds this one (the window manager's frame
    // stays hidden: on X11 this is the client window itself).
    virtual WindowId top_level(WindowId window) = 0;
    // Where a window lies on the desktop.
    virtual std::optional<ScreenRect> window_rect(WindowId window) = 0;
    virtual bool set_always_on_top(WindowId window, bool on) = 0;
    virtual bool set_opacity(WindowId window, double opacity) = 0;
    // Lets the mouse pass through the window and keeps clicks from activating it.
    virtual bool set_click_through(WindowId window, bool on) = 0;
    // Whether window opacity shows on the screen. On X11 that takes a
    // compositing manager; without one, every window is drawn opaque.
    virtual bool shows_opacity() = 0;
    // Whether `foreground_window` tells which program has the focus, whatever
    // program it is (not so through Xwayland, which knows X11 programs only).
    virtual bool knows_foreground_program() { return true; }
    // Shows the desktop by the session's own means, or the windows again when
    // it shows the desktop; false where it has none but the keys the desktop
    // binds (the caller presses those).
    virtual bool show_desktop() { return false; }
    // Gives the focus to the window that had it before the foreground window
    // (`backwards`: the one that had it longest ago), passing over
    // `passed_over`, by the session's own means; false where it has none but
    // the switcher's keys.
    virtual bool focus_previous_window(bool backwards, WindowId passed_over) {
        (void)backwards;
        (void)passed_over;
        return false;
    }
};

}  // namespace kelmtor
