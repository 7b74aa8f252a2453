#include "platform/wayland_windows/key_windows.h"

namespace kelmtor {

std::optional<WindowKeys> window_keys_of(const EnvironmentReader& environment) {
    const std::string desktops = environment("XDG_CURRENT_DESKTOP").value_or("");
    const auto names = [&](const char* name) {
        // A colon-separated list: "ubuntu:GNOME", "KDE".
        std::size_t start = 0;
        while (start <= desktops.size()) {
            const std::size_t end = desktops.find(':', start);
            if (desktops.substr(start, end - start) == name) return true;
            if (end == std::string::npos) break;
            start = end + 1;
        }
        return false;
    };
    // GNOME: Super+H hides, Super+Up maximises, Alt+F4 closes.
    if (names("GNOME"))
        return WindowKeys{"GNOME", {vk::win, vk::h}, {vk::win, vk::up}, {vk::alt, vk::f1 + 3}};
    // KDE Plasma: Meta+PgDown minimises, Meta+PgUp maximises, Alt+F4 closes.
    if (names("KDE"))
        return WindowKeys{
            "KDE", {vk::win, vk::page_down}, {vk::win, vk::page_up}, {vk::alt, vk::f1 + 3}};
    return std::nullopt;
}

WindowId KeyWindows::foreground_window() {
    const WindowId x11 = ForwardingWindows::foreground_window();
    return x11 != 0 ? x11 : kFocused;
}

std::optional<std::string> KeyWindows::window_title(WindowId window) {
    if (window == kFocused) return std::string();
    return ForwardingWindows::window_title(window);
}

bool KeyWindows::is_minimized(WindowId window) {
    return window != kFocused && ForwardingWindows::is_minimized(window);
}

bool KeyWindows::press(const std::vector<int>& keys) {
    return !keys.empty() && input_->key_combination(keys);
}

bool KeyWindows::minimize(WindowId window) {
    return window == kFocused ? press(keys_.minimize) : ForwardingWindows::minimize(window);
}

// A minimised Wayland window cannot be named again: the maximise acts on the
// window that has the focus then.
bool KeyWindows::maximize(WindowId window) {
    return window == kFocused ? press(keys_.maximize) : ForwardingWindows::maximize(window);
}

bool KeyWindows::restore(WindowId window) {
    return window == kFocused ? false : ForwardingWindows::restore(window);
}

bool KeyWindows::request_close(WindowId window) {
    return window == kFocused ? press(keys_.close) : ForwardingWindows::request_close(window);
}

}  // namespace kelmtor
