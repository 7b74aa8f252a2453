// The chain from gestures to a real desktop: the cursor controller and the
// actions on the X11 backend, observed by test windows under Xvfb + openbox.
#include <gtest/gtest.h>  // before the X11 headers, whose macros clash with it

#include <X11/keysym.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <map>
#include <opencv2/imgcodecs.hpp>
#include <set>
#include <string_view>

#include "actions/action_controller.h"
#include "gestures/profile_manager.h"
#include "platform/x11/x11_desktop.h"
#include "pointer/cursor_controller.h"
#include "support/fake_clock.h"
#include "support/poses.h"
#include "support/temp_dir.h"
#include "tests/platform/x11_test_window.h"

namespace kelmtor {
namespace {

using namespace test;
using namespace test::poses;

// Each test gets its own observer connection, desktop and action controller. The controller acts
// through desktop while x watches the results, so the checks rest on what the X server and window
// manager report.
class X11Chain : public ::testing::Test {
  protected:
    void SetUp() override {
        if (!std::getenv("DISPLAY")) GTEST_SKIP() << "no X display (the test command starts one)";
        desktop = X11Desktop::open();
        // Stops SetUp, and with it the test, before the next line dereferences the pointer.
        ASSERT_NE(desktop, nullptr);
        actions = std::make_unique<ActionController>(*desktop, clock, [](const std::string&) {});
    }
    X11Observer x;
    FakeClock clock;
    // Members are destroyed in reverse order, so actions, which is built on *desktop and clock,
    // must stay declared after both.
    std::unique_ptr<X11Desktop> desktop;
    std::unique_ptr<ActionController> actions;
};

// The index fingertip at display point (px, py) of a 640x360 frame whose
// trackpad region is the whole frame: the screen point is (3 px, 3 py).
LandmarkMap touch_at(int px, int py) {
    LandmarkMap lm = HandBuilder()
                         .finger(M, kHalf)
                         .fingers({R, P}, kCurled)
                         .thumb_tip_on(11, 12, 0.5, -20)
                         .build();
    // One offset moves all landmarks, so point 8 lands exactly on (px, py) while the distances
    // between points, and with them the pose, stay as built.
    const int dx = px - lm[8].x, dy = py - lm[8].y;
    for (auto& p : lm) p = {p.x + dx, p.y + dy};
    return lm;
}

// Checks the pose on its own and without a display, so a failing drag test can be told apart from
// a hand that is not recognised as clicking.
TEST(ChainPoses, TheTouchClicksAndStillMovesTheCursor) {
    const GestureRecognizer g;
    const LandmarkMap lm = touch_at(100, 100);
    EXPECT_TRUE(g.is_thumb_clicking(lm));
    EXPECT_TRUE(g.is_index_extended(lm) && !g.is_middle_extended(lm));
}

TEST_F(X11Chain, ADragReachesTheWindowAtTheMappedPositions) {
    // Unmanaged, so that the window manager's own click handling stays out of the way.
    TestWindow w(x, "drag target", 300, 300, 800, 500, false);
    // The drag's way must lie on this window, above every other one (a window
    // of the window manager's may still be restacked above it): wait until the
    // top-level window at both ends of the way is this one.
    const auto top_at = [&](int px, int py) {
        Window child = 0;
        int wx = 0, wy = 0;
        XTranslateCoordinates(x.dpy(), x.root(), x.root(), px, py, &wx, &wy, &child);
        return child;
    };
    ASSERT_TRUE(x.wait_until(
        [&] {
            XRaiseWindow(x.dpy(), w.id());
            return w.viewable() && w.origin() == std::make_pair(300, 300) &&
                   top_at(450, 450) == w.id() && top_at(750, 600) == w.id();
        },
        10000))
        << "the window is not at (300, 300) on top";
    GestureRecognizer gr;
    CursorController cursor(*actions, gr, clock);
    const auto frame = [&](const LandmarkMap& lm) {
        clock.advance(1.0 / 30);
        cursor.update_cursor({.lm = lm,
                              .bbox = {0, 0, 640, 360},
                              .screen_width = 1920,
                              .screen_height = 1080,
                              .box_w = 640,
                              .box_h = 360});
    };
    // Hover to place the cursor, then touch and hold: a tap, then the drag.
    LandmarkMap hover = pointer().thumb_tip_on(10, 11, 0.5, -120).build();
    {
        const int dx = 150 - hover[8].x, dy = 150 - hover[8].y;
        for (auto& p : hover) p = {p.x + dx, p.y + dy};
    }
    frame(hover);
    for (int i = 0; i < 19; ++i) frame(touch_at(150, 150));
    for (int i = 0; i < 30; ++i) frame(touch_at(250, 200));
    frame(hover);
    ASSERT_TRUE(x.wait_until([&] { return w.received(ButtonRelease).size() >= 2; }, 10000));
    const auto [ox, oy] = w.origin();
    const auto presses = w.received(ButtonPress);
    ASSERT_EQ(presses.size(), 2u) << "the tap, then the drag's press";
    EXPECT_EQ(presses[1].xbutton.x_root, 450);
    EXPECT_EQ(presses[1].xbutton.y_root, 450);
    EXPECT_EQ(presses[1].xbutton.x, 450 - ox);
    bool dragged = false;
    for (const auto& e : w.received(MotionNotify)) dragged |= (e.xmotion.state & Button1Mask) != 0;
    EXPECT_TRUE(dragged) << "motion with the button held";
    const auto release = w.received(ButtonRelease).back();
    EXPECT_NEAR(release.xbutton.x_root, 750, 30);
    EXPECT_NEAR(release.xbutton.y_root, 600, 30);
}

TEST_F(X11Chain, AScreenshotIsAValidPictureOfTheScreen) {
    TestWindow w(x, "shot", 200, 200);
    desktop->activate(w.id());
    x.wait_until([&] { return desktop->foreground_window() == w.id(); });
    w.fill(0x3366cc);
    TempDir dir;
    const auto file = actions->screenshot(dir.path().string() + "/");
    ASSERT_TRUE(file.has_value());
    const cv::Mat picture = cv::imread(*file);
    ASSERT_EQ(picture.cols, 1920);
    ASSERT_EQ(picture.rows, 1080);
    const auto [ox, oy] = w.origin();
    // The fill is 0xRRGGBB but imread gives blue first, hence the reversed bytes. Mat::at takes
    // the row before the column, so y leads.
    EXPECT_EQ(picture.at<cv::Vec3b>(oy + 10, ox + 10), cv::Vec3b(0xcc, 0x66, 0x33));
}

TEST_F(X11Chain, MinimiseThenMaximiseBringsBackTheSameWindow) {
    TestWindow first(x, "first");
    TestWindow second(x, "second", 500, 300);
    x.settle_active_window();
    desktop->activate(first.id());
    x.wait_until([&] { return desktop->foreground_window() == first.id(); });
    actions->minimize_window();
    // The window manager minimises in its own time; wait for it before moving the focus on.
    ASSERT_TRUE(x.wait_until([&] { return desktop->is_minimized(first.id()); }));
    desktop->activate(second.id());
    x.wait_until([&] { return desktop->foreground_window() == second.id(); });
    // With second now active, a maximise that simply took the foreground window would hit the
    // wrong one, which the last check would show.
    actions->maximize_window();
    EXPECT_TRUE(x.wait_until([&] {
        return !desktop->is_minimized(first.id()) &&
               x.has_state(first.id(), "_NET_WM_STATE_MAXIMIZED_VERT");
    }));
    EXPECT_FALSE(x.has_state(second.id(), "_NET_WM_STATE_MAXIMIZED_VERT"));
}

// ---- a chord while the other hand holds modifiers ----

// What the modifier hand holds, as the main window tells the actions.
class HeldModifiers : public ActionHost {
  public:
    std::set<std::string, std::less<>> held;
    void log_message(const std::string&) override {}
    bool holds_modifier(std::string_view name) const override { return held.count(name) > 0; }
    WindowId overlay_window() const override { return 0; }
};

struct ChordCase {
    const char* name;
    std::vector<int> held;  // pressed by the modifier hand first
    std::function<void(ActionController&)> act;
    KeySym key;      // the chord's last key, as the window receives it
    unsigned state;  // the modifiers it arrives with
};

std::ostream& operator<<(std::ostream& out, const ChordCase& c) {
    return out << c.name;
}

KeyChord chord(const char* text) {
    return *parse_key_chord(text);
}

class AChordWhileModifiersAreHeld : public X11Chain,
                                    public ::testing::WithParamInterface<ChordCase> {};

// Every chord the gestures send, while the other hand holds modifiers: the
// key arrives with the held modifiers and the chord's own, and afterwards the
// X server still has every held modifier down (and the chord's own up).
TEST_P(AChordWhileModifiersAreHeld, LeavesThemDownOnTheServer) {
    const ChordCase& c = GetParam();
    HeldModifiers host;
    actions->set_app_window(&host);
    TestWindow w(x, "chord target");
    // The window manager hands the focus to a new window on its own, sometimes
    // late: only then is it asked for it.
    x.settle_active_window();
    ASSERT_TRUE(desktop->activate(w.id()));
    ASSERT_TRUE(x.wait_until([&] { return desktop->foreground_window() == w.id(); }));
    x.settle_active_window();
    ASSERT_EQ(desktop->foreground_window(), w.id());
    const std::map<int, std::string> names{
        {vk::ctrl, "CTRL"}, {vk::alt, "ALT"}, {vk::shift, "SHIFT"}, {vk::win, "WIN"}};
    for (int code : c.held) {
        actions->keybd(code, true);
        host.held.insert(names.at(code));
    }
    x.events.clear();
    c.act(*actions);
    const unsigned keycode = XKeysymToKeycode(x.dpy(), c.key);
    ASSERT_TRUE(x.wait_until([&] {
        for (const auto& e : w.received(KeyRelease))
            if (e.xkey.keycode == keycode) return true;
        return false;
    })) << "the chord's key never arrived";
    for (const auto& e : w.received(KeyPress)) {
        if (e.xkey.keycode != keycode) continue;
        EXPECT_EQ(e.xkey.state & (ControlMask | ShiftMask | Mod1Mask | Mod4Mask), c.state);
    }
    char keys[32];
    XQueryKeymap(x.dpy(), keys);
    const auto down = [&](KeySym s) {
        const unsigned k = XKeysymToKeycode(x.dpy(), s);
        return ((keys[k / 8] >> (k % 8)) & 1) != 0;
    };
    const std::map<int, KeySym> syms{{vk::ctrl, XK_Control_L},
                                     {vk::alt, XK_Alt_L},
                                     {vk::shift, XK_Shift_L},
                                     {vk::win, XK_Super_L}};
    for (const auto& [code, sym] : syms) {
        const bool held = std::find(c.held.begin(), c.held.end(), code) != c.held.end();
        EXPECT_EQ(down(sym), held) << names.at(code) << (held ? " was let go" : " stayed down");
    }
    desktop->release_held_input();
    actions->set_app_window(nullptr);
}

INSTANTIATE_TEST_SUITE_P(
    X11Chain, AChordWhileModifiersAreHeld,
    ::testing::Values(
        ChordCase{"PasteWithCtrlHeld",
                  {vk::ctrl},
                  [](ActionController& a) { a.send_shortcut("Paste", chord("ctrl+v")); },
                  XK_v,
                  ControlMask},
        ChordCase{"CopyWithCtrlAndShiftHeld",
                  {vk::ctrl, vk::shift},
                  [](ActionController& a) { a.send_shortcut("Copy", chord("ctrl+c")); },
                  XK_c,
                  ControlMask | ShiftMask},
        ChordCase{"PasteWithoutAModifierHeld",
                  {},
                  [](ActionController& a) { a.send_shortcut("Paste", chord("ctrl+v")); },
                  XK_v,
                  ControlMask},
        ChordCase{"SpaceBoundToCtrlSpace",
                  {vk::ctrl},
                  [](ActionController& a) { a.press_space(chord("ctrl+space")); },
                  XK_space,
                  ControlMask},
        ChordCase{"EnterBoundToShiftEnter",
                  {vk::shift},
                  [](ActionController& a) { a.press_enter(chord("shift+enter")); },
                  XK_Return,
                  ShiftMask},
        ChordCase{"AnArrowBoundToCtrlLeft",
                  {vk::ctrl, vk::alt},
                  [](ActionController& a) { a.press_chord(chord("ctrl+left")); },
                  XK_Left,
                  ControlMask | Mod1Mask},
        ChordCase{"PlayPauseBoundToAltP",
                  {vk::alt},
                  [](ActionController& a) { a.play_pause_media(chord("alt+p")); },
                  XK_p,
                  Mod1Mask},
        ChordCase{"HistoryBackWithAltHeld",
                  {vk::alt},
                  [](ActionController& a) { a.navigate_back(); },
                  XK_Left,
                  Mod1Mask},
        ChordCase{"EscapeBoundToCtrlEscWithCtrlHeld",
                  {vk::ctrl},
                  [](ActionController& a) { a.send_shortcut("Escape", chord("ctrl+esc")); },
                  XK_Escape,
                  ControlMask}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(X11Chain, TheProfileFollowsTheActiveWindowWithinOnePoll) {
    ProfileManager profiles(*desktop);
    TestWindow slides(x, "quarterly.pptx - PowerPoint");
    TestWindow browser(x, "News - Mozilla Firefox", 400, 300);
    x.settle_active_window();
    desktop->activate(slides.id());
    x.wait_until([&] { return desktop->foreground_window() == slides.id(); });
    // Called once per activated window with no retry, so a profile that needed a second poll to
    // change would fail here.
    EXPECT_EQ(profiles.update_profile(), "PPT");
    desktop->activate(browser.id());
    x.wait_until([&] { return desktop->foreground_window() == browser.id(); });
    EXPECT_EQ(profiles.update_profile(), "Browser");
}

}  // namespace
}  // namespace kelmtor
