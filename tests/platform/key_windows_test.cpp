#include "platform/wayland_windows/key_windows.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>

#include "platform/recording_desktop.h"
#include "support/temp_dir.h"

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
    std::vector<std::string> minimize, maximize, close, show_desktop;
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
    bool shown = false;
    EXPECT_EQ(pressed([&] { shown = desktop.show_desktop(); }), c.show_desktop);
    EXPECT_EQ(shown, !c.show_desktop.empty()) << "no key of its own: the caller's chord";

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
        // GNOME binds no key to show the desktop.
        KeysCase{"GNOME", "GNOME", {"combo win h"}, {"combo win up"}, {"combo alt f4"}, {}},
        KeysCase{"ubuntu:GNOME", "GNOME", {"combo win h"}, {"combo win up"}, {"combo alt f4"}, {}},
        KeysCase{"KDE",
                 "KDE",
                 {"combo win pagedown"},
                 {"combo win pageup"},
                 {"combo alt f4"},
                 {"combo win d"}},
        KeysCase{"sway", "", {}, {}, {}, {}},
        KeysCase{"GNOME-Flashback:Unity", "", {}, {}, {}, {}}),
    [](const auto& info) {
        std::string name = info.param.current_desktop;
        for (char& ch : name)
            if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
        return name;
    });

// The desktops' own notations for their bindings, in the program's key
// codes: the first combination it can press, empty for none bound, nothing
// for a text that is no binding.
TEST(DesktopBindings, AreReadInEachDesktopsOwnNotation) {
    using Keys = std::optional<std::vector<int>>;
    const std::vector<std::pair<const char*, Keys>> gnome{
        {"['<Super>h']", Keys{{vk::win, vk::h}}},
        {"['<Primary><Shift>Delete', '<Alt>F4']", Keys{{vk::ctrl, vk::shift, vk::del}}},
        {"['<Control><Alt>Page_Down']", Keys{{vk::ctrl, vk::alt, vk::page_down}}},
        {"['<Super>Up']\n", Keys{{vk::win, vk::up}}},
        // Keys it cannot press are passed over.
        {"['<Hyper>x', 'XF86Calculator', '<Super>d']", Keys{{vk::win, vk::d}}},
        {"@as []", Keys{std::vector<int>{}}},
        {"['']", Keys{std::vector<int>{}}},
        {"No such key \"show-desktop\"", std::nullopt},
    };
    for (const auto& [text, keys] : gnome) EXPECT_EQ(first_gnome_binding(text), keys) << text;
    const std::vector<std::pair<const char*, Keys>> kde{
        {"Meta+PgDown,Meta+PgDown,Minimize Window", Keys{{vk::win, vk::page_down}}},
        // Several active shortcuts, each after a written tab.
        {"Meta+D\\tCtrl+F12,Meta+D,Peek at Desktop", Keys{{vk::win, vk::d}}},
        {"Meta+Launch (0)\\tCtrl+Alt+Esc,none,Kill", Keys{{vk::ctrl, vk::alt, vk::escape}}},
        {"none,Ctrl+F12,Peek at Desktop", Keys{std::vector<int>{}}},
        {",Ctrl+F12,Peek at Desktop", Keys{std::vector<int>{}}},
        {"Meta+D", std::nullopt},
    };
    for (const auto& [text, keys] : kde) EXPECT_EQ(first_kde_binding(text), keys) << text;
}

EnvironmentReader session(std::map<std::string, std::string> variables) {
    return [variables](const std::string& name) -> std::optional<std::string> {
        const auto it = variables.find(name);
        if (it == variables.end()) return std::nullopt;
        return it->second;
    };
}

// GNOME's keys as its user bound them, read by the real gsettings program
// from a settings file of the test's own (GLib's keyfile backend); what the
// user left alone keeps GNOME's default.
TEST(DesktopBindings, GnomesAreTheUsersOwnThroughGsettings) {
    test::TempDir config;
    std::filesystem::create_directories(config / "glib-2.0/settings");
    std::ofstream(config / "glib-2.0/settings/keyfile")
        << "[org/gnome/desktop/wm/keybindings]\n"
           "show-desktop=['<Super>d']\nminimize=@as []\nclose=['<Primary>q', '<Alt>F4']\n";
    setenv("GSETTINGS_BACKEND", "keyfile", 1);
    setenv("XDG_CONFIG_HOME", config.path().c_str(), 1);
    const auto env =
        session({{"XDG_CURRENT_DESKTOP", "GNOME"}, {"XDG_CONFIG_HOME", config.path().string()}});
    const auto keys = window_keys_of(env, session_binding_sources(env));
    unsetenv("GSETTINGS_BACKEND");
    unsetenv("XDG_CONFIG_HOME");
    ASSERT_TRUE(keys);
    EXPECT_EQ(keys->show_desktop, (std::vector<int>{vk::win, vk::d}));
    EXPECT_EQ(keys->minimize, std::vector<int>{}) << "unbound by the user";
    EXPECT_EQ(keys->close, (std::vector<int>{vk::ctrl, 'Q'}));
    EXPECT_EQ(keys->maximize, (std::vector<int>{vk::win, vk::up})) << "GNOME's default";
    EXPECT_EQ(window_keys_label(*keys, keys->show_desktop), "Super+D");
    EXPECT_EQ(window_keys_label(*keys, keys->minimize), "none");
}

// KDE's from kglobalshortcutsrc in the user's configuration folder; a
// binding it does not list is Plasma's default, which for showing the
// desktop differs between Plasma 5 and 6.
TEST(DesktopBindings, KdesAreTheUsersOwnFromItsShortcutsFile) {
    test::TempDir home;
    std::filesystem::create_directories(home / ".config");
    std::ofstream(home / ".config/kglobalshortcutsrc")
        << "[ActivityManager]\nWindow Close=Meta+X,none,Not KWin's\n\n"
           "[kwin]\nWindow Close=Alt+F4\\tMeta+Q,Alt+F4,Close Window\n"
           "Window Minimize=none,Meta+PgDown,Minimize Window\n"
           "Window Maximize=Meta+Up,Meta+PgUp,Maximize Window\n";
    for (const char* version : {"6", "5"}) {
        SCOPED_TRACE(std::string("Plasma ") + version);
        const auto env = session({{"XDG_CURRENT_DESKTOP", "KDE"},
                                  {"KDE_SESSION_VERSION", version},
                                  {"HOME", home.path().string()}});
        const auto keys = window_keys_of(env, session_binding_sources(env));
        ASSERT_TRUE(keys);
        EXPECT_EQ(keys->close, (std::vector<int>{vk::alt, vk::f1 + 3}));
        EXPECT_EQ(keys->minimize, std::vector<int>{});
        EXPECT_EQ(keys->maximize, (std::vector<int>{vk::win, vk::up}));
        EXPECT_EQ(window_keys_label(*keys, keys->show_desktop),
                  std::string(version) == "6" ? "Meta+D" : "Ctrl+F12");
    }
}

}  // namespace
}  // namespace kelmtor
