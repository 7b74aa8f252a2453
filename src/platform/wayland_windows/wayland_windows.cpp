/*
 * Gives a desktop a window system suited to the Wayland session and leaves its input, screen and
 * session services as they were. It tries sway's IPC first, then the desktop's own window keys,
 * and falls back to a forwarder that reports the foreground program as unknown. Along with the
 * choice it builds a line telling the user what will work, handed back through said.
 */
#include "platform/wayland_windows/wayland_windows.h"

#include "platform/desktop_session.h"
#include "platform/wayland_windows/key_windows.h"
#include "platform/wayland_windows/sway_windows.h"

namespace kelmtor {
namespace {

// Through Xwayland: the X11 programs' windows, and no word of the others.
class BlindWindows final : public ForwardingWindows {
  public:
    using ForwardingWindows::ForwardingWindows;
    bool knows_foreground_program() override { return false; }
};

}  // namespace

std::shared_ptr<Desktop> with_wayland_windows(std::shared_ptr<Desktop> desktop,
                                              const EnvironmentReader& environment,
                                              std::string* said) {
    // Clearing comes before the session check, so outside a Wayland session the caller gets an
    // empty line and not an old one. A null said is allowed.
    if (said) said->clear();
    if (!is_wayland_session(environment)) return desktop;
    // Each role shares the ownership of the whole desktop.
    const std::shared_ptr<WindowSystem> base(desktop, &desktop->windows());
    const std::shared_ptr<DesktopInput> input(desktop, &desktop->input());
    std::shared_ptr<WindowSystem> windows;
    std::string line;
    const auto socket = environment("SWAYSOCK");
    // An unset or empty SWAYSOCK, or a socket that fails the version query in connect, leaves ipc
    // null, and the choice moves on to the window keys.
    if (auto ipc = socket && !socket->empty() ? SwayIpc::connect(*socket) : nullptr) {
        windows = std::make_shared<SwayWindows>(base, std::move(ipc));
        line = "Windows through sway's IPC: the foreground program, minimise (to the scratchpad), "
               "maximise (full screen) and close";
    } else if (auto keys = window_keys_of(environment, session_binding_sources(environment))) {
        // The lambda reads through keys, so it may be called only until keys is moved into
        // KeyWindows below.
        const auto label = [&](const std::vector<int>& combination) {
            return window_keys_label(*keys, combination);
        };
        line = "Wayland programs' windows through " + keys->desktop +
               "'s own window keys, as its settings bind them: minimise " + label(keys->minimize) +
               ", maximise " + label(keys->maximize) + ", close " + label(keys->close) +
               ", show the desktop " + label(keys->show_desktop);
        // With no key bound for showing the desktop, the line also tells the user where to bind
        // one.
        if (keys->show_desktop.empty())
            line += keys->desktop == "GNOME"
                        ? " (bind a key to \"Hide all normal windows\" under Settings, Keyboard, "
                          "Keyboard Shortcuts, Navigation, and the gesture presses it)"
                        : " (bind a key to \"Peek at Desktop\" under System Settings, Shortcuts, "
                          "KWin, and the gesture presses it)";
        line += "; Kelmtor cannot tell which program has the focus, so the scroll gesture "
                "scrolls in every program";
        windows = std::make_shared<KeyWindows>(base, input, std::move(*keys));
    } else {
        windows = std::make_shared<BlindWindows>(base);
        line = "In this Wayland session Kelmtor cannot tell which program has the focus: "
               "minimise, maximise and close reach X11 programs only, and the scroll gesture "
               "scrolls in every program";
    }
    if (said) *said = line;
    // The roles passed on point into the old desktop and keep it alive after the parameter is
    // gone.
    return std::make_shared<Desktop>(input, windows,
                                     std::shared_ptr<DesktopScreen>(desktop, &desktop->screen()),
                                     std::shared_ptr<SessionServices>(desktop, &desktop->session()));
}

}  // namespace kelmtor
