// The trackpad region's corners on a two-monitor X server of the test's own:
// the real pointer lands on the corners of the monitor the main window is on,
// or of the whole desktop, and follows monitors that come and go.
#include <gtest/gtest.h>  // before the X11 headers, whose macros clash with it

#include "platform/x11/x11_desktop.h"
#include "pointer/cursor_controller.h"
#include "pointer/pointer_area.h"
#include "support/fake_clock.h"
#include "support/poses.h"
#include "support/private_display.h"

namespace kelmtor {
namespace {

using namespace test::poses;

constexpr ScreenRect kLeft{0, 0, 1920, 1080};
constexpr ScreenRect kRight{1920, 0, 1280, 1024};  // the primary monitor
constexpr TrackpadBox kBox{235, 112, 705, 489};

// The pointer hand with its index fingertip at (x, y) of the display frame.
LandmarkMap fingertip_at(int x, int y) {
    LandmarkMap lm = pointer().thumb_tip_on(10, 11, 0.5, -120).build();
    const int dx = x - lm[8].x, dy = y - lm[8].y;
    for (auto& p : lm) p = {p.x + dx, p.y + dy};
    return lm;
}

using Corners = std::pair<std::pair<int, int>, std::pair<int, int>>;

class X11PointerScreen : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(server.ok()) << server.log();
        ASSERT_TRUE(server.set_monitor("LEFT", kLeft, false, false));
        ASSERT_TRUE(server.set_monitor("RIGHT", kRight, true, true));
        desktop = X11Desktop::open(server.name().c_str());
        ASSERT_NE(desktop, nullptr);
        // The actions' clock stands still after a first move: the once-a-second
        // nudge of the pointer ((+1, 0) then (-1, 0)) would leave it a pixel
        // off at the right edge of the screen.
        actions = std::make_unique<ActionController>(*desktop, still_clock);
        actions->move_cursor(100, 100);
        cursor = std::make_unique<CursorController>(*actions, gr, clock);
        area = std::make_unique<PointerArea>(*desktop, *desktop, clock);
        Display* d = server.dpy();
        window = XCreateSimpleWindow(d, DefaultRootWindow(d), 0, 0, 470, 402, 0, 0, 0);
        XMapWindow(d, window);
        XSync(d, False);
    }
    void TearDown() override {
        if (actions) actions->join_workers();
    }

    void move_window(int x, int y) {
        XMoveWindow(server.dpy(), window, x, y);
        XSync(server.dpy(), False);
        clock.advance(PointerArea::kRefreshSeconds);
    }

    // Where the pointer lands for the fingertip at (x, y), as a fresh sample:
    // `expected` once it is there (the server takes the backend's requests on
    // a connection of their own), else where it is after two seconds.
    std::pair<int, int> land(int x, int y, std::pair<int, int> expected) {
        clock.advance(1.0 / 30);
        const ScreenRect screen = area->area(window, {0, 0, 3200, 1080});
        cursor->reset_filters();
        cursor->update_cursor({.lm = fingertip_at(x, y),
                               .bbox = kBox,
                               .screen_width = screen.width,
                               .screen_height = screen.height,
                               .screen_x = screen.x,
                               .screen_y = screen.y,
                               .box_w = kBox.x2 - kBox.x1,
                               .box_h = kBox.y2 - kBox.y1});
        return server.pointer_once_at(expected);
    }
    // The region's top-left and bottom-right corners take the pointer there.
    void expect_corners(const Corners& expected) {
        const auto top_left = land(kBox.x1, kBox.y1, expected.first);
        EXPECT_EQ(Corners(top_left, land(kBox.x2, kBox.y2, expected.second)), expected);
    }

    test::PrivateDisplay server{3200, 1080};
    test::FakeClock clock;
    test::FakeClock still_clock;
    GestureRecognizer gr;
    std::unique_ptr<X11Desktop> desktop;
    std::unique_ptr<ActionController> actions;
    std::unique_ptr<CursorController> cursor;
    std::unique_ptr<PointerArea> area;
    Window window = 0;
};

TEST_F(X11PointerScreen, WindowModeMapsOntoTheMonitorTheWindowIsOn) {
    move_window(2325, 557);  // the home position on the primary monitor
    expect_corners({{1920, 0}, {3199, 1023}});
    move_window(700, 300);  // dragged onto the left monitor
    expect_corners({{0, 0}, {1919, 1079}});
    move_window(1800, 300);  // mostly on the right one
    expect_corners({{1920, 0}, {3199, 1023}});
}

TEST_F(X11PointerScreen, AllModeMapsOntoTheWholeDesktop) {
    area->set_mode(PointerScreen::all);
    move_window(2325, 557);
    expect_corners({{0, 0}, {3199, 1079}});
    EXPECT_EQ(land(470, 300, {1600, 539}), (std::pair{1600, 539}));  // 538.6, to the nearest pixel
}

TEST_F(X11PointerScreen, AMonitorThatGoesAndComesIsFollowed) {
    move_window(700, 300);
    expect_corners({{0, 0}, {1919, 1079}});
    // The left monitor goes: the window is nearest to the right one.
    server.delete_monitor("LEFT");
    clock.advance(PointerArea::kRefreshSeconds);
    expect_corners({{1920, 0}, {3199, 1023}});
    // A smaller one comes where the window is.
    ASSERT_TRUE(server.set_monitor("SMALL", {0, 56, 1280, 1024}, false, false));
    clock.advance(PointerArea::kRefreshSeconds);
    expect_corners({{0, 56}, {1279, 1079}});
}

}  // namespace
}  // namespace kelmtor
