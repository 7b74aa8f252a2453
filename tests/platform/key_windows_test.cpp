#include "platform/wayland_windows/key_windows.h"

#include <gtest/gtest.h>

#include <map>

#include "platform/recording_desktop.h"

namespace kelmtor {
namespace {

EnvironmentReader desktop_named(std::string name) {
    return [name](const std::string& variable) -> std::optional<std::string> {
        if (variable == "XDG_CURRENT_DESKTOP") return name;
        return std::nullopt;
    };
}

struct KeysCase {
    const char* current_desktop;
    const char* desktop;  // empty: none known
    std::vector<std::string> minimize, maximize, close;
};

class WindowKeys : public ::testing::TestWithParam<KeysCase> {};

// While a Wayland program has the focus (Xwayland names no window), the
// window actions press the desktop's own keys; an X11 program's window is
// the X11 desktop's as ever.
TEST_P(WindowKeys, ActOnTheFocusedWaylandWindowWithTheDesktopsKeys) {
    const KeysCase& c = GetParam();
    const auto keys = window_keys_of(desktop_named(c.current_desktop));
    if (std::string(c.desktop).empty()) {
        EXPECT_FALSE(keys);
        return;
    }
    ASSERT_TRUE(keys);
    EXPECT_EQ(keys->desktop, c.desktop);
    auto x11 = std::make_shared<RecordingDesktop>();
    KeyWindows desktop(std::shared_ptr<WindowSystem>(x11, x11.get()),
                       std::shared_ptr<DesktopInput>(x11, x11.get()), *keys);
    EXPECT_FALSE(desktop.knows_foreground_program());
    x11->set_foreground(0);
    const WindowId focused = desktop.foreground_window();
    EXPECT_EQ(focused, KeyWindows::kFocused);
    EXPECT_FALSE(desktop.is_minimized(focused));
    const auto pressed = [&](auto act) {
        x11->clear_events();
        act();
        return x11->events();
    };
    EXPECT_EQ(pressed([&] { desktop.minimize(focused); }), c.minimize);
    EXPECT_EQ(pressed([&] { desktop.maximize(focused); }), c.maximize);
    EXPECT_EQ(pressed([&] { desktop.request_close(focused); }), c.close);
    EXPECT_FALSE(desktop.restore(focused));

    x11->add_window(5, "An X11 program");
    x11->set_foreground(5);
    EXPECT_EQ(desktop.foreground_window(), 5u);
    EXPECT_EQ(desktop.window_title(5), "An X11 program");
    x11->clear_events();
    desktop.minimize(5);
    EXPECT_EQ(x11->events(), (std::vector<std::string>{"minimize 5"}));
}

INSTANTIATE_TEST_SUITE_P(
    Desktops, WindowKeys,
    ::testing::Values(
        KeysCase{"GNOME", "GNOME", {"combo win h"}, {"combo win up"}, {"combo alt f4"}},
        KeysCase{"ubuntu:GNOME", "GNOME", {"combo win h"}, {"combo win up"}, {"combo alt f4"}},
        KeysCase{"KDE", "KDE", {"combo win pagedown"}, {"combo win pageup"}, {"combo alt f4"}},
        KeysCase{"sway", "", {}, {}, {}}, KeysCase{"GNOME-Flashback:Unity", "", {}, {}, {}}),
    [](const auto& info) {
        std::string name = info.param.current_desktop;
        for (char& ch : name)
            if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
        return name;
    });

}  // namespace
}  // namespace kelmtor
