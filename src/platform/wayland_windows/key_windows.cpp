/*
 * Works out which keys a desktop uses for its window actions and presses them on behalf of a
 * window that has no X11 id. window_keys_of starts from the desktop's defaults and lets the user's
 * settings replace them one by one. KeyWindows then answers with kFocused when its base reports no
 * foreground window; minimise, maximise and close press keys for that id and hand other ids to the
 * base.
 */
#include "platform/wayland_windows/key_windows.h"

namespace kelmtor {

std::optional<WindowKeys> window_keys_of(const EnvironmentReader& environment,
                                         const BindingSources& sources) {
    const std::string desktops = environment("XDG_CURRENT_DESKTOP").value_or("");
    const auto names = [&](const char* name) {
        // A colon-separated list: "ubuntu:GNOME", "KDE".
        std::size_t start = 0;
        // Compares whole entries: in "ubuntu:GNOME" the first is "ubuntu", the next starts at 7
        // and matches "GNOME", while "GNOME-Classic" would not. The last entry has no colon after
        // it, and substr stops at the end of the string.
        while (start <= desktops.size()) {
            const std::size_t end = desktops.find(':', start);
            if (desktops.substr(start, end - start) == name) return true;
            if (end == std::string::npos) break;
            start = end + 1;
        }
        return false;
    };
    if (names("GNOME")) {
        // GNOME: Super+H hides, Super+Up maximises, Alt+F4 closes; no key
        // shows the desktop ("Hide all normal windows") unless the user binds one.
        WindowKeys keys{"GNOME", {vk::win, vk::h}, {vk::win, vk::up}, {vk::alt, vk::f1 + 3}, {}};
        const auto bound = [&](const char* name, std::vector<int>& combination) {
            if (!sources.gsettings) return;
            const auto value = sources.gsettings("org.gnome.desktop.wm.keybindings", name);
            if (!value) return;
            // A missing source, value or list leaves the default standing. An empty list does
            // replace it, so an action the user has unbound gets no keys.
            if (auto keys_bound = first_gnome_binding(*value)) combination = std::move(*keys_bound);
        };
        bound("minimize", keys.minimize);
        bound("maximize", keys.maximize);
        bound("close", keys.close);
        bound("show-desktop", keys.show_desktop);
        return keys;
    }
    if (names("KDE")) {
        // KDE Plasma: Meta+PgDown minimises, Meta+PgUp maximises, Alt+F4
        // closes, and Meta+D (Plasma 6; Ctrl+F12 in Plasma 5) shows the desktop.
        const bool plasma5 = environment("KDE_SESSION_VERSION").value_or("") == "5";
        // Function key codes follow one another, so vk::f1 + 3 is F4 and vk::f1 + 11 is F12.
        WindowKeys keys{
            "KDE",
            {vk::win, vk::page_down},
            {vk::win, vk::page_up},
            {vk::alt, vk::f1 + 3},
            plasma5 ? std::vector<int>{vk::ctrl, vk::f1 + 11} : std::vector<int>{vk::win, vk::d}};
        // Read once here and shared by the four lookups below.
        const auto file =
            sources.config_file ? sources.config_file("kglobalshortcutsrc") : std::nullopt;
        const auto bound = [&](const char* name, std::vector<int>& combination) {
            if (!file) return;
            const auto value = ini_value(*file, "kwin", name);
            if (!value) return;
            if (auto keys_bound = first_kde_binding(*value)) combination = std::move(*keys_bound);
        };
        bound("Window Minimize", keys.minimize);
        bound("Window Maximize", keys.maximize);
        bound("Window Close", keys.close);
        bound("Show Desktop", keys.show_desktop);
        return keys;
    }
    return std::nullopt;
}

std::string window_keys_label(const WindowKeys& keys, const std::vector<int>& combination) {
    if (combination.empty()) return "none";
    std::string label;
    for (int code : combination) {
        if (!label.empty()) label += '+';
        if (code == vk::win) {
            label += keys.desktop == "KDE" ? "Meta" : "Super";
        } else {
            label += key_label(code);
        }
    }
    return label;
}

// Never gives 0: the base's 0 becomes kFocused.
WindowId KeyWindows::foreground_window() {
    const WindowId x11 = ForwardingWindows::foreground_window();
    return x11 != 0 ? x11 : kFocused;
}

// kFocused has an empty title rather than none, and the base is not asked about an id it never
// gave out.
std::optional<std::string> KeyWindows::window_title(WindowId window) {
    if (window == kFocused) return std::string();
    return ForwardingWindows::window_title(window);
}

bool KeyWindows::is_minimized(WindowId window) {
    return window != kFocused && ForwardingWindows::is_minimized(window);
}

// False without touching the input when no keys are bound; otherwise the answer is whether the
// input pressed them.
bool KeyWindows::press(const std::vector<int>& keys) {
    return !keys.empty() && input_->key_combination(keys);
}

// The keys carry no window id: they act on whatever has the focus when they are pressed.
bool KeyWindows::minimize(WindowId window) {
    return window == kFocused ? press(keys_.minimize) : ForwardingWindows::minimize(window);
}

// A minimised Wayland window cannot be named again: the maximise acts on the
// window that has the focus then.
bool KeyWindows::maximize(WindowId window) {
    return window == kFocused ? press(keys_.maximize) : ForwardingWindows::maximize(window);
}

// WindowKeys has no combination for restoring, so this reports failure for kFocused.
bool KeyWindows::restore(WindowId window) {
    return window == kFocused ? false : ForwardingWindows::restore(window);
}

// Goes by the keys even while an X11 window is in front; the base's own way is not tried, and an
// unbound key gives false.
bool KeyWindows::show_desktop() {
    return press(keys_.show_desktop);
}

bool KeyWindows::request_close(WindowId window) {
    return window == kFocused ? press(keys_.close) : ForwardingWindows::request_close(window);
}

}  // namespace kelmtor
