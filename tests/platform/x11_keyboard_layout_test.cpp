// Letters by the session's keyboard layout, on an X server of the test's own
// whose layout the test sets as setxkbmap does: the key that types a letter
// now (for the kernel's keyboard, which has no keymap of its own), and the
// X11 backend's own key presses after the layout changed under it.
#include <gtest/gtest.h>  // before the X11 headers, whose macros clash with it

#include <linux/input-event-codes.h>

#include <X11/XKBlib.h>
#include <X11/keysym.h>

#include <cstdlib>
#include <map>

#include "platform/x11/x11_desktop.h"
#include "support/private_display.h"
#include "tests/platform/x11_test_window.h"

namespace kelmtor {
namespace {

using test::PrivateDisplay;
using test::TestWindow;
using test::X11Observer;

class X11KeyboardLayout : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(server.ok()) << server.log();
        desktop = X11Desktop::open(server.name().c_str());
        ASSERT_NE(desktop, nullptr);
        ASSERT_NE(x.dpy(), nullptr);
    }

    // Sets the server's layouts ("us", "us,de") and locks the group `group`.
    void set_layout(const std::string& layouts, int group = 0) {
        const std::string command =
            "setxkbmap -display " + server.name() + " -layout " + layouts + " >/dev/null 2>&1";
        ASSERT_EQ(std::system(command.c_str()), 0) << command;
        ASSERT_TRUE(XkbLockGroup(x.dpy(), XkbUseCoreKbd, static_cast<unsigned>(group)));
        XSync(x.dpy(), False);
    }

    PrivateDisplay server{640, 480};
    X11Observer x{server.name().c_str()};
    std::unique_ptr<X11Desktop> desktop;
};

struct LayoutCase {
    const char* layouts;
    int group;
    // Code -> the Linux key that types it; 0: the layout has no key for it.
    std::map<int, int> keys;
};

TEST_F(X11KeyboardLayout, TellsTheKeyThatTypesALetterOrDigitNow) {
    const std::vector<LayoutCase> cases{
        {"us", 0, {{'Z', KEY_Z}, {'Y', KEY_Y}, {'A', KEY_A}, {'1', KEY_1}}},
        // Y and Z change places.
        {"de", 0, {{'Z', KEY_Y}, {'Y', KEY_Z}, {'A', KEY_A}, {'1', KEY_1}}},
        // AZERTY: A, Q, Z, W and M move; the digits stay, shifted.
        {"fr",
         0,
         {{'A', KEY_Q},
          {'Q', KEY_A},
          {'Z', KEY_W},
          {'W', KEY_Z},
          {'M', KEY_SEMICOLON},
          {'1', KEY_1}}},
        // Two layouts: the one in use counts.
        {"us,de", 1, {{'Z', KEY_Y}, {'Y', KEY_Z}}},
        {"us,de", 0, {{'Z', KEY_Z}}},
        // A layout without Latin letters beside one with them: the latter's
        // keys, as programs take Ctrl+C there; alone, it has none.
        {"us,ru", 1, {{'C', KEY_C}, {'Z', KEY_Z}}},
        {"ru", 0, {{'C', 0}}},
    };
    for (const LayoutCase& c : cases) {
        SCOPED_TRACE(std::string(c.layouts) + " group " + std::to_string(c.group));
        set_layout(c.layouts, c.group);
        for (const auto& [code, linux_key] : c.keys) {
            SCOPED_TRACE(std::string(1, static_cast<char>(code)));
            EXPECT_EQ(desktop->layout_key(code),
                      linux_key == 0 ? std::nullopt : std::optional<int>(linux_key));
        }
        EXPECT_EQ(desktop->layout_key(vk::escape), std::nullopt) << "named keys keep their place";
    }
}

// The backend's own presses follow the layout as it changes under it (the
// client library's copy of the keymap lags behind, and knows no group), and a
// key let go after a change is let go where it went down.
TEST_F(X11KeyboardLayout, TheBackendsKeysFollowTheLayoutAsItChanges) {
    set_layout("us");
    TestWindow w(x, "layout", 0, 0, 300, 200, /*managed=*/false);
    XSetInputFocus(x.dpy(), w.id(), RevertToParent, CurrentTime);
    XSync(x.dpy(), False);
    constexpr unsigned kZ = KEY_Z + 8, kY = KEY_Y + 8;  // X keycodes
    const unsigned ctrl = XKeysymToKeycode(x.dpy(), XK_Control_L);

    ASSERT_TRUE(desktop->key_event('Z', true));
    set_layout("de");
    ASSERT_TRUE(desktop->key_event('Z', false));
    ASSERT_TRUE(desktop->key_combination({'Z'}));
    set_layout("us");
    ASSERT_TRUE(desktop->key_combination({'Z'}));
    // US first, German in use: Z is where a US keyboard has Y.
    set_layout("us,de", 1);
    ASSERT_TRUE(desktop->key_combination({vk::ctrl, 'Z'}));
    ASSERT_TRUE(x.wait_until([&] { return w.received(KeyRelease).size() >= 5; }));
    std::vector<unsigned> pressed, released;
    for (const auto& e : w.received(KeyPress)) pressed.push_back(e.xkey.keycode);
    for (const auto& e : w.received(KeyRelease)) released.push_back(e.xkey.keycode);
    EXPECT_EQ(pressed, (std::vector<unsigned>{kZ, kY, kZ, ctrl, kY}));
    EXPECT_EQ(released, (std::vector<unsigned>{kZ, kY, kZ, kY, ctrl}));
}

}  // namespace
}  // namespace kelmtor
