// The X11 backend, proven from outside: a second connection reads the pointer,
// test windows receive the injected input, the window manager's state is read
// back, other programs read the clipboard.
#include <gtest/gtest.h>  // before the X11 headers, whose macros clash with it

#include "platform/x11/x11_desktop.h"

#include <X11/XF86keysym.h>
#include <X11/XKBlib.h>
#include <X11/extensions/XTest.h>
#include <X11/extensions/shape.h>
#include <X11/keysym.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "support/temp_dir.h"
#include "tests/platform/x11_test_window.h"

namespace kelmtor {
namespace {

using test::TestWindow;
using test::X11Observer;

// Drives one X11Desktop per test and checks its effect over x, a second connection to the same
// display. Most tests open a TestWindow, bring it to the front, act through desktop, then look at
// the events the window received or at the properties and state the server holds. Requests on two
// connections have no fixed order between them, and the window manager acts in its own time, so
// results are mostly polled with wait_until rather than read at once. The display outlives the
// tests, so keys, locks and grabs set in one have to be undone before the next.
class X11DesktopTest : public ::testing::Test {
  protected:
    // A skip or a failed ASSERT here keeps the test body from running, so the bodies use desktop
    // and x.dpy() without testing them for null. x is a member and already built by now, even
    // where there is no display.
    void SetUp() override {
        if (!std::getenv("DISPLAY")) GTEST_SKIP() << "no X display (the test command starts one)";
        desktop = X11Desktop::open();
        ASSERT_NE(desktop, nullptr);
        ASSERT_NE(x.dpy(), nullptr);
    }

    // Asks the server on each call and returns root coordinates, so it can be polled. The child,
    // window coordinates and mask are outputs XQueryPointer insists on.
    std::pair<int, int> pointer() {
        Window root_return, child;
        int rx = 0, ry = 0, wx, wy;
        unsigned mask;
        XQueryPointer(x.dpy(), x.root(), &root_return, &child, &rx, &ry, &wx, &wy, &mask);
        return {rx, ry};
    }

    // Focuses the window and puts the pointer inside it.
    void focus(TestWindow& w) {
        // An ASSERT in a helper leaves only the helper: after a failure here the calling test
        // still runs on, with the failure recorded.
        ASSERT_TRUE(desktop->activate(w.id()));
        ASSERT_TRUE(x.wait_until([&] { return desktop->foreground_window() == w.id(); }));
        const auto [ox, oy] = w.origin();
        desktop->set_cursor_pos(ox + 50, oy + 50);
        x.wait_until([&] { return pointer() == std::pair{ox + 50, oy + 50}; });
        // Drops what arrived during activation and the pointer move, so that counts and indices
        // such as presses[1] start with the test's own input.
        x.events.clear();
    }

    // Looks in Xlib's client-side copy of the keymap and gives 0 for a symbol no key has. The
    // function key test reads the server's map instead, because the keymap changes during it.
    unsigned keycode(KeySym sym) { return XKeysymToKeycode(x.dpy(), sym); }

    // Input rectangles of the window manager's frame around a client window.
    int frame_input_rectangles(Window client) {
        // Takes the client's direct parent as the frame, which holds once the window manager has
        // reparented the window. A count of 0 means an empty input shape, through which clicks
        // fall; a window with no input shape set reports its default rectangle, so the count is
        // then above 0.
        Window root, parent, *children = nullptr;
        unsigned n = 0;
        XQueryTree(x.dpy(), client, &root, &parent, &children, &n);
        if (children) XFree(children);
        int count = 0, ordering = 0;
        XRectangle* r = XShapeGetRectangles(x.dpy(), parent, ShapeInput, &count, &ordering);
        if (r) XFree(r);
        return count;
    }

    // Declared before desktop, so it is destroyed after it.
    X11Observer x;
    std::unique_ptr<X11Desktop> desktop;
};

TEST_F(X11DesktopTest, PointerMovesAbsoluteAndRelative) {
    // Waiting for 123, 456 first gives the relative step a known start: 123 + 5 = 128 and 456 - 3
    // = 453.
    ASSERT_TRUE(desktop->set_cursor_pos(123, 456));
    EXPECT_TRUE(x.wait_until([&] { return pointer() == std::pair{123, 456}; }));
    ASSERT_TRUE(desktop->move_pointer_relative(5, -3));
    EXPECT_TRUE(x.wait_until([&] { return pointer() == std::pair{128, 453}; }));
    const auto size = desktop->screen_size();
    ASSERT_TRUE(size.has_value());
    // Ties the test to a server started with a 1920 x 1080 screen.
    EXPECT_EQ(size->width, 1920);
    EXPECT_EQ(size->height, 1080);
}

TEST_F(X11DesktopTest, KeysAndCombinationsReachTheFocusedWindowWithTheirModifiers) {
    TestWindow w(x, "keys");
    focus(w);
    desktop->key_event(vk::ctrl, true);
    desktop->key_event(vk::c, true);
    desktop->key_event(vk::c, false);
    desktop->key_event(vk::ctrl, false);
    ASSERT_TRUE(desktop->key_combination({vk::alt, vk::tab}));
    ASSERT_TRUE(desktop->key_combination({vk::media_play_pause}));
    // The fifth release is the last event sent, so by then the presses have come too. Presses run
    // Ctrl, C, Alt, Tab, Play; releases run C, Ctrl, Tab, Alt, Play. The indices below count in
    // these orders.
    ASSERT_TRUE(x.wait_until([&] { return w.received(KeyRelease).size() >= 5; }));
    const auto presses = w.received(KeyPress);
    ASSERT_GE(presses.size(), 5u);
    EXPECT_EQ(presses[1].xkey.keycode, keycode(XK_c));
    // The state field of a key event holds the modifiers as they were just before it, so Ctrl
    // shows on the press of C and not on its own.
    EXPECT_TRUE(presses[1].xkey.state & ControlMask) << "c arrives with Ctrl held";
    EXPECT_EQ(presses[3].xkey.keycode, keycode(XK_Tab));
    EXPECT_TRUE(presses[3].xkey.state & Mod1Mask) << "Tab arrives with Alt held";
    EXPECT_EQ(presses[4].xkey.keycode, keycode(XF86XK_AudioPlay));
    const auto releases = w.received(KeyRelease);
    EXPECT_EQ(releases[2].xkey.keycode, keycode(XK_Tab)) << "released in reverse order";
    EXPECT_EQ(releases[3].xkey.keycode, keycode(XK_Alt_L));
}

// The function keys past F12, which keymaps seldom have: a keycode without
// symbols is lent to each for the press, the window reads them as F13 and F24
// (with the Ctrl held for the second), and the keymap is as before once the
// desktop is closed.
TEST_F(X11DesktopTest, FunctionKeysTheKeymapLacksAreSentAllTheSame) {
    // The server's own keymap, not a cached one.
    const auto keysym_on_server = [&](unsigned keycode) {
        int per = 0;
        KeySym* map = XGetKeyboardMapping(x.dpy(), static_cast<KeyCode>(keycode), 1, &per);
        const KeySym sym = map && per > 0 ? map[0] : NoSymbol;
        if (map) XFree(map);
        return sym;
    };
    // Scans every keycode the server allows. 0 can mean "not found" because X keycodes start at 8.
    const auto keycode_on_server = [&](KeySym wanted) {
        int min = 0, max = 0;
        XDisplayKeycodes(x.dpy(), &min, &max);
        for (int k = min; k <= max; ++k)
            if (keysym_on_server(static_cast<unsigned>(k)) == wanted) return k;
        return 0;
    };
    ASSERT_EQ(keycode_on_server(XK_F13), 0) << "this keymap has F13: nothing to prove";
    TestWindow w(x, "function keys");
    focus(w);
    // The function key codes are consecutive, so f1 + 12 is F13 and f1 + 23 below is F24.
    ASSERT_TRUE(desktop->key_combination({vk::f1 + 12}));
    ASSERT_TRUE(desktop->key_combination({vk::ctrl, vk::f1 + 23}));
    ASSERT_TRUE(x.wait_until([&] { return w.received(KeyRelease).size() >= 3; }));
    std::vector<KeySym> pressed;
    unsigned f24_state = 0;
    // The keycodes are turned back into symbols only now, after both presses and before desktop
    // closes. F13 must therefore still have its lent keycode while F24 has one: a single keycode
    // lent twice would read as F24 both times.
    for (const auto& e : w.received(KeyPress)) {
        pressed.push_back(keysym_on_server(e.xkey.keycode));
        if (pressed.back() == XK_F24) f24_state = e.xkey.state;
    }
    EXPECT_EQ(pressed, (std::vector<KeySym>{XK_F13, XK_Control_L, XK_F24}));
    EXPECT_TRUE(f24_state & ControlMask);
    desktop.reset();
    EXPECT_EQ(keycode_on_server(XK_F13), 0) << "the lent keycode is given back";
    EXPECT_EQ(keycode_on_server(XK_F24), 0);
}

TEST_F(X11DesktopTest, ButtonsAndBothWheels) {
    TestWindow w(x, "buttons");
    focus(w);
    desktop->mouse_button(MouseButton::left, true);
    desktop->mouse_button(MouseButton::left, false);
    desktop->mouse_button(MouseButton::right, true);
    desktop->mouse_button(MouseButton::right, false);
    desktop->scroll(120);
    desktop->scroll(-240);
    desktop->scroll_horizontal(120);
    desktop->scroll_horizontal(-120);
    // X reports wheel notches as button clicks: 4 up, 5 down, 6 left, 7 right. With 120 units to a
    // notch, -240 makes two clicks of button 5, so the seven releases are 2 from the buttons, 3
    // from the vertical wheel and 2 from the horizontal one.
    ASSERT_TRUE(x.wait_until([&] { return w.received(ButtonRelease).size() >= 7; }));
    std::vector<unsigned> buttons;
    for (const auto& e : w.received(ButtonPress)) buttons.push_back(e.xbutton.button);
    EXPECT_EQ(buttons, (std::vector<unsigned>{1, 3, 4, 5, 5, 7, 6}));
}

TEST_F(X11DesktopTest, WheelUnitsBelowANotchAddUp) {
    TestWindow w(x, "wheel");
    focus(w);
    // 30 x 60 = 1800 units, 15 notches with nothing left over, so the downward part starts from
    // zero. There -99 gives no notch, -198 the first with 78 left, and 78 + 99 = 177 the second
    // with 57 left.
    for (int i = 0; i < 30; ++i) desktop->scroll(60);  // 30 frames of half a notch
    for (int i = 0; i < 3; ++i) desktop->scroll(-99);  // 297 units down: two notches
    x.wait_until([&] { return w.received(ButtonRelease).size() >= 17; });
    int up = 0, down = 0;
    for (const auto& e : w.received(ButtonPress)) {
        up += e.xbutton.button == 4;
        down += e.xbutton.button == 5;
    }
    EXPECT_EQ(up, 15);
    EXPECT_EQ(down, 2);
}

TEST_F(X11DesktopTest, HeldInputIsReleased) {
    TestWindow w(x, "held");
    focus(w);
    desktop->key_event(vk::alt, true);
    desktop->key_event(vk::shift, true);
    desktop->mouse_button(MouseButton::left, true);
    desktop->release_held_input();
    ASSERT_TRUE(x.wait_until(
        [&] { return w.received(KeyRelease).size() >= 2 && !w.received(ButtonRelease).empty(); }));
    char keys[32];
    XQueryKeymap(x.dpy(), keys);
    // XQueryKeymap fills one bit per keycode, 256 in 32 bytes: keycode 50 is bit 2 of byte 6. This
    // asks the server's own key state, beyond the release events the window saw.
    const auto down = [&](KeySym s) { return (keys[keycode(s) / 8] >> (keycode(s) % 8)) & 1; };
    EXPECT_FALSE(down(XK_Alt_L));
    EXPECT_FALSE(down(XK_Shift_L));
}

TEST_F(X11DesktopTest, TitlesInUtf8AndTheOldNameProperty) {
    TestWindow w(x, "Grüße — Kelmtor 画面");
    EXPECT_EQ(desktop->window_title(w.id()), "Grüße — Kelmtor 画面");
    // With _NET_WM_NAME gone, the title can only come from WM_NAME, which XStoreName sets. The
    // XSync sends both changes off before desktop is asked over its own connection.
    XDeleteProperty(x.dpy(), w.id(), XInternAtom(x.dpy(), "_NET_WM_NAME", False));
    XStoreName(x.dpy(), w.id(), "plain name");
    XSync(x.dpy(), False);
    EXPECT_TRUE(x.wait_until([&] { return desktop->window_title(w.id()) == "plain name"; }));
}

TEST_F(X11DesktopTest, MinimiseMaximiseRestoreActivateAndClose) {
    TestWindow other(x, "other", 600, 200);
    TestWindow w(x, "target");
    ASSERT_TRUE(desktop->activate(w.id()));
    EXPECT_TRUE(x.wait_until([&] { return desktop->foreground_window() == w.id(); }));

    ASSERT_TRUE(desktop->minimize(w.id()));
    EXPECT_TRUE(x.wait_until([&] { return desktop->is_minimized(w.id()); }));
    EXPECT_TRUE(x.wait_until([&] { return !desktop->is_visible(w.id()); }));

    ASSERT_TRUE(desktop->maximize(w.id()));  // also brings it back
    EXPECT_TRUE(x.wait_until([&] {
        return !desktop->is_minimized(w.id()) &&
               x.has_state(w.id(), "_NET_WM_STATE_MAXIMIZED_VERT") &&
               x.has_state(w.id(), "_NET_WM_STATE_MAXIMIZED_HORZ");
    }));
    ASSERT_TRUE(desktop->restore(w.id()));
    EXPECT_TRUE(x.wait_until([&] { return !x.has_state(w.id(), "_NET_WM_STATE_MAXIMIZED_VERT"); }));

    // The same restore call is tried from the other state: above it undid a maximised window, here
    // it has to bring back a minimised one.
    desktop->minimize(w.id());
    ASSERT_TRUE(x.wait_until([&] { return desktop->is_minimized(w.id()); }));
    ASSERT_TRUE(desktop->restore(w.id()));
    EXPECT_TRUE(x.wait_until([&] { return !desktop->is_minimized(w.id()) && w.viewable(); }));

    ASSERT_TRUE(desktop->request_close(w.id()));
    const Atom protocols = XInternAtom(x.dpy(), "WM_PROTOCOLS", False);
    const Atom del = XInternAtom(x.dpy(), "WM_DELETE_WINDOW", False);
    EXPECT_TRUE(x.wait_until([&] {
        for (const auto& e : w.received(ClientMessage)) {
            // WM_PROTOCOLS messages carry other requests too, such as WM_TAKE_FOCUS, and data.l[0]
            // says which one it is, so the type alone would not prove a close request.
            if (e.xclient.message_type == protocols &&
                static_cast<Atom>(e.xclient.data.l[0]) == del)
                return true;
        }
        return false;
    }));
}

TEST_F(X11DesktopTest, StackingOrderBelowAWindow) {
    TestWindow a(x, "bottom", 100, 100);
    TestWindow b(x, "middle", 150, 150);
    TestWindow c(x, "top", 200, 200);
    // Each activation raises its window, and waiting for it before the next fixes the order: c on
    // top, then b, then a.
    for (TestWindow* w : {&a, &b, &c}) {
        desktop->activate(w->id());
        x.wait_until([&] { return desktop->foreground_window() == w->id(); });
    }
    const auto below = desktop->windows_below(c.id());
    // At least two, not exactly two, as other windows may lie further down. The list starts with
    // the window directly beneath.
    ASSERT_GE(below.size(), 2u);
    EXPECT_EQ(below[0], b.id());
    EXPECT_EQ(below[1], a.id());
    EXPECT_TRUE(desktop->windows_below(12345).empty());
}

TEST_F(X11DesktopTest, CaptureShowsWhatAWindowDrew) {
    TestWindow w(x, "capture", 300, 200);
    desktop->activate(w.id());
    x.wait_until([&] { return desktop->foreground_window() == w.id(); });
    w.fill(0x3366cc);  // red 0x33, green 0x66, blue 0xcc
    const auto [ox, oy] = w.origin();
    // Rows are packed without padding, three bytes a pixel in the order red, green, blue. In an
    // image 1920 wide, pixel (10, 2) starts at (2 x 1920 + 10) x 3 = 11550.
    const auto pixel_at = [&](const ScreenImage& image, int px, int py) {
        const std::size_t i = (static_cast<std::size_t>(py) * image.width + px) * 3;
        return std::array<int, 3>{image.rgb[i], image.rgb[i + 1], image.rgb[i + 2]};
    };
    auto shot = desktop->capture_screen();
    ASSERT_TRUE(shot.has_value());
    EXPECT_TRUE(desktop->capture_uses_shared_memory());
    ASSERT_EQ(shot->width, 1920);
    EXPECT_EQ(pixel_at(*shot, ox + 20, oy + 20), (std::array<int, 3>{0x33, 0x66, 0xcc}));
    // A second point far from the first catches a wrong row length or offset that one sample could
    // miss.
    EXPECT_EQ(pixel_at(*shot, ox + 399, oy + 299), (std::array<int, 3>{0x33, 0x66, 0xcc}));
}

TEST_F(X11DesktopTest, AnotherProgramReadsTheClipboardPicture) {
    if (std::system("command -v xclip >/dev/null 2>&1") != 0)
        GTEST_SKIP() << "xclip is not installed";
    ClipboardImage image;
    // The bytes are compared as they come out and need not form a whole picture. The 0 and 255
    // among them would show a transfer that stops at a zero byte or alters high ones.
    image.png = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n', 1, 2, 3, 4, 5, 0, 255};
    ASSERT_TRUE(desktop->set_clipboard_image(image));
    test::TempDir dir;
    const auto out = dir / "clip.png";
    std::string targets;
    // In X11 the clipboard's owner hands out the data on request. std::system blocks this thread
    // meanwhile, so the desktop has to answer xclip without help from the test. The shell's >
    // empties the file at each attempt, so retries do not add up.
    for (int attempt = 0; attempt < 50 && test::read_text(out).size() != image.png.size();
         ++attempt) {
        std::system(
            ("xclip -selection clipboard -t image/png -o > " + out.string() + " 2>/dev/null")
                .c_str());
    }
    const std::string got = test::read_text(out);
    EXPECT_EQ(std::vector<std::uint8_t>(got.begin(), got.end()), image.png);
}

TEST_F(X11DesktopTest, ClickThroughLetsClicksReachTheWindowBelow) {
    TestWindow below(x, "below", 100, 100);
    TestWindow above(x, "above", 100, 100);
    desktop->activate(above.id());
    x.wait_until([&] { return desktop->foreground_window() == above.id(); });
    const auto [ox, oy] = above.origin();
    // Clearing the events first makes the checks after each click speak of that click alone. The
    // wait ends when either window gets the release, so it does not favour the expected one. Both
    // windows were asked for at the same place, so the point lies in both.
    const auto click = [&] {
        x.events.clear();
        desktop->set_cursor_pos(ox + 60, oy + 60);
        desktop->mouse_button(MouseButton::left, true);
        desktop->mouse_button(MouseButton::left, false);
        x.wait_until([&] {
            return !below.received(ButtonRelease).empty() || !above.received(ButtonRelease).empty();
        });
    };
    // Shows that the upper window does take clicks to begin with; otherwise its silence after
    // set_click_through would prove nothing.
    click();
    EXPECT_FALSE(above.received(ButtonPress).empty());
    ASSERT_TRUE(desktop->set_click_through(above.id(), true));
    // The window manager copies the empty shape to its frame when it hears of it.
    ASSERT_TRUE(x.wait_until([&] { return frame_input_rectangles(above.id()) == 0; }));
    click();
    EXPECT_TRUE(above.received(ButtonPress).empty());
    EXPECT_FALSE(below.received(ButtonPress).empty());
    ASSERT_TRUE(desktop->set_click_through(above.id(), false));
    ASSERT_TRUE(x.wait_until([&] { return frame_input_rectangles(above.id()) > 0; }));
    desktop->activate(above.id());  // the click through raised the window below
    x.wait_until([&] { return desktop->foreground_window() == above.id(); });
    click();
    EXPECT_FALSE(above.received(ButtonPress).empty());
}

TEST_F(X11DesktopTest, ClickThroughIsRefusedBeforeTheWindowIsMapped) {
    const Window unmapped = XCreateSimpleWindow(x.dpy(), x.root(), 0, 0, 50, 50, 0, 0, 0);
    // The server must know the window before desktop asks about it over the other connection.
    // Otherwise the refusal could come from a window that does not exist yet rather than from an
    // unmapped one.
    XSync(x.dpy(), False);
    EXPECT_FALSE(desktop->set_click_through(unmapped, true));
    XDestroyWindow(x.dpy(), unmapped);
}

// A window that went away (the remembered minimised window, the foreground
// window closing under the profile poll): every operation on it fails with
// false, and the program goes on.
TEST_F(X11DesktopTest, OperationsOnAVanishedWindowFailQuietly) {
    Window gone = 0;
    {
        TestWindow w(x, "short-lived");
        gone = w.id();
    }
    // Xlib's default error handler ends the process on an error such as BadWindow, so getting
    // through these calls alive is as much the proof as their results.
    EXPECT_FALSE(desktop->window_title(gone).has_value());
    EXPECT_FALSE(desktop->is_minimized(gone));
    EXPECT_FALSE(desktop->is_visible(gone));
    EXPECT_FALSE(desktop->minimize(gone));
    EXPECT_FALSE(desktop->maximize(gone));
    EXPECT_FALSE(desktop->restore(gone));
    EXPECT_FALSE(desktop->request_close(gone));
    EXPECT_FALSE(desktop->activate(gone));
    EXPECT_FALSE(desktop->set_always_on_top(gone, true));
    EXPECT_FALSE(desktop->set_opacity(gone, 0.5));
    EXPECT_FALSE(desktop->set_click_through(gone, true));
    // The connection still works.
    TestWindow alive(x, "alive");
    EXPECT_EQ(desktop->window_title(alive.id()), "alive");
}

// A program that dies while it holds Alt and Ctrl (a crash, an abort, a kill)
// leaves no key down in the server: its guardian lets go of them.
TEST_F(X11DesktopTest, ACrashLeavesNoKeyDown) {
    const auto keys_down = [&] {
        char keys[32];
        XQueryKeymap(x.dpy(), keys);
        int n = 0;
        // The cast matters where char is signed: a byte 0x80 would widen to 0xffffff80 and count
        // as 25 keys instead of 1.
        for (char k : keys) n += __builtin_popcount(static_cast<unsigned char>(k));
        return n;
    };
    // SIGKILL cannot be caught, so in that round no handler in the dying program could let the
    // keys go.
    for (const char* how : {"SEGV", "ABRT", "KILL"}) {
        ASSERT_EQ(keys_down(), 0);
        FILE* child =
            popen((std::string(X11_CRASH_CHILD) + " " + how + " 2>/dev/null").c_str(), "r");
        ASSERT_NE(child, nullptr);
        char line[16] = {};
        // Blocks until the child has sent its key presses and says so. A child that could not open
        // the display exits without a line, and fgets then returns null.
        ASSERT_NE(std::fgets(line, sizeof line, child), nullptr) << how;
        EXPECT_STREQ(line, "held\n");
        pclose(child);  // waits for its death
        EXPECT_TRUE(x.wait_until([&] { return keys_down() == 0; }, 3000)) << how;
    }
}

TEST_F(X11DesktopTest, OpacityAndAlwaysOnTopAreSet) {
    TestWindow w(x, "looks");
    ASSERT_TRUE(desktop->set_opacity(w.id(), 0.65));
    x.wait_until([&] { return !x.atoms(w.id(), "_NET_WM_WINDOW_OPACITY").empty(); });
    const auto opacity = x.atoms(w.id(), "_NET_WM_WINDOW_OPACITY");
    ASSERT_EQ(opacity.size(), 1u);
    // The property is a 32-bit number with 0xffffffff for fully opaque. Xlib hands such values
    // back in longs, which may be 64 bits wide, so only the low 32 bits are compared.
    EXPECT_NEAR(static_cast<double>(opacity[0] & 0xffffffffu) / 0xffffffffu, 0.65, 1e-6);
    // Full opacity is expected to remove the property, not to store the highest value.
    desktop->set_opacity(w.id(), 1.0);
    EXPECT_TRUE(x.wait_until([&] { return x.atoms(w.id(), "_NET_WM_WINDOW_OPACITY").empty(); }));
    ASSERT_TRUE(desktop->set_always_on_top(w.id(), true));
    EXPECT_TRUE(x.wait_until([&] { return x.has_state(w.id(), "_NET_WM_STATE_ABOVE"); }));
    desktop->set_always_on_top(w.id(), false);
    EXPECT_TRUE(x.wait_until([&] { return !x.has_state(w.id(), "_NET_WM_STATE_ABOVE"); }));
    EXPECT_TRUE(desktop->keep_awake(true));
    EXPECT_TRUE(desktop->keep_awake(false));
}

// Opacity shows only while a compositing manager runs.
TEST_F(X11DesktopTest, OpacityShowsWhileACompositorRuns) {
    EXPECT_FALSE(desktop->shows_opacity());
    {
        test::CompositorStandIn compositor(x);
        EXPECT_TRUE(desktop->shows_opacity());
    }
    EXPECT_FALSE(desktop->shows_opacity());
}

TEST_F(X11DesktopTest, HotKeyFiresOnceWhileHeldAndASecondRegistrationIsTaken) {
    // Atomic because the callback may run on another thread: the test only sleeps and polls, and
    // never calls desktop to handle events.
    std::atomic<int> presses{0};
    ASSERT_EQ(desktop->register_hot_key([&] { ++presses; }), HotKeyStatus::registered);
    auto other = X11Desktop::open();
    // A second connection counts as another client, and X lets only one client hold a passive grab
    // on a given key and modifier combination.
    EXPECT_EQ(other->register_hot_key([] {}), HotKeyStatus::taken);

    const unsigned alt = keycode(XK_Alt_L), h = keycode(XK_h);
    // Held long enough for the server's auto-repeat (660 ms delay, then every 40 ms).
    XAutoRepeatOn(x.dpy());
    // 900 ms runs past the 660 ms delay and leaves 240 ms for repeats, about six at 40 ms each.
    // Counting each repeated press would give well over the one call expected.
    const auto press_held = [&] {
        XTestFakeKeyEvent(x.dpy(), alt, True, CurrentTime);
        XTestFakeKeyEvent(x.dpy(), h, True, CurrentTime);
        XSync(x.dpy(), False);
        std::this_thread::sleep_for(std::chrono::milliseconds(900));
        XTestFakeKeyEvent(x.dpy(), h, False, CurrentTime);
        XTestFakeKeyEvent(x.dpy(), alt, False, CurrentTime);
        XSync(x.dpy(), False);
    };
    press_held();
    EXPECT_TRUE(x.wait_until([&] { return presses.load() >= 1; }));
    // Leaves time for a late extra call to arrive before the count is compared.
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    EXPECT_EQ(presses.load(), 1);
    // With Num Lock on, the grab still catches it.
    const unsigned num_lock = keycode(XK_Num_Lock);
    // Num Lock is itself a modifier, and a passive grab matches the modifier state exactly, so a
    // grab on Alt+H alone would miss the key while the lock is on.
    const auto toggle_num_lock = [&] {
        XTestFakeKeyEvent(x.dpy(), num_lock, True, CurrentTime);
        XTestFakeKeyEvent(x.dpy(), num_lock, False, CurrentTime);
        XSync(x.dpy(), False);
    };
    toggle_num_lock();
    press_held();
    EXPECT_TRUE(x.wait_until([&] { return presses.load() == 2; }));
    // The lock is state of the server, not of this connection, so it would stay on for later
    // tests.
    toggle_num_lock();
    desktop->unregister_hot_key();
    // Succeeds only if unregistering really gave up the grab, as desktop itself is still open.
    EXPECT_EQ(other->register_hot_key([] {}), HotKeyStatus::registered);
}

}  // namespace
}  // namespace kelmtor
