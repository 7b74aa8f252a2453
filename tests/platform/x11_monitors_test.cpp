// The X11 backend's monitor list on a server of the test's own, laid out as
// `xrandr --setmonitor` lays monitors out: what the server reports, the
// primary one first, monitors that come and go, and where a window lies.
#include <gtest/gtest.h>  // before the X11 headers, whose macros clash with it

#include "platform/x11/x11_desktop.h"
#include "support/private_display.h"

namespace kelmtor {
namespace {

using test::PrivateDisplay;

// A 3200 x 1080 screen: a 1920 x 1080 monitor on the left, a 1280 x 1024 one
// on the right.
constexpr ScreenRect kLeft{0, 0, 1920, 1080};
constexpr ScreenRect kRight{1920, 0, 1280, 1024};

class X11Monitors : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(server.ok()) << server.log();
        desktop = X11Desktop::open(server.name().c_str());
        ASSERT_NE(desktop, nullptr);
    }
    std::vector<ScreenRect> areas() {
        std::vector<ScreenRect> out;
        for (const auto& m : desktop->monitors()) out.push_back(m.area);
        return out;
    }
    PrivateDisplay server{3200, 1080};
    std::unique_ptr<X11Desktop> desktop;
};

TEST_F(X11Monitors, WithoutALayoutTheScreenIsTheOneMonitor) {
    const auto monitors = desktop->monitors();
    ASSERT_EQ(monitors.size(), 1u);
    EXPECT_EQ(monitors[0].area, (ScreenRect{0, 0, 3200, 1080}));
    EXPECT_TRUE(monitors[0].primary);
}

TEST_F(X11Monitors, ListsTheMonitorsWithThePrimaryFirst) {
    ASSERT_TRUE(server.set_monitor("LEFT", kLeft, false, false));
    ASSERT_TRUE(server.set_monitor("RIGHT", kRight, true, true));
    const auto monitors = desktop->monitors();
    ASSERT_EQ(monitors.size(), 2u);
    EXPECT_EQ(monitors[0], (Monitor{kRight, true, "RIGHT"}));
    EXPECT_EQ(monitors[1], (Monitor{kLeft, false, "LEFT"}));
}

TEST_F(X11Monitors, WithNoneMarkedPrimaryTheFirstListedIs) {
    ASSERT_TRUE(server.set_monitor("LEFT", kLeft, false, true));
    ASSERT_TRUE(server.set_monitor("RIGHT", kRight, false, false));
    const auto monitors = desktop->monitors();
    ASSERT_EQ(monitors.size(), 2u);
    EXPECT_TRUE(monitors[0].primary);
    EXPECT_FALSE(monitors[1].primary);
}

TEST_F(X11Monitors, MonitorsThatComeAndGoAreListedAtTheNextCall) {
    ASSERT_TRUE(server.set_monitor("LEFT", kLeft, true, true));
    EXPECT_EQ(areas(), std::vector<ScreenRect>{kLeft});
    ASSERT_TRUE(server.set_monitor("RIGHT", kRight, false, false));
    EXPECT_EQ(areas(), (std::vector<ScreenRect>{kLeft, kRight}));
    server.delete_monitor("RIGHT");
    EXPECT_EQ(areas(), std::vector<ScreenRect>{kLeft});
}

TEST_F(X11Monitors, AWindowsPlaceAndThePointerOnTheSecondMonitor) {
    Display* d = server.dpy();
    const Window w = XCreateSimpleWindow(d, DefaultRootWindow(d), 2000, 100, 300, 200, 0, 0, 0);
    XMapWindow(d, w);
    XSync(d, False);
    EXPECT_EQ(desktop->window_rect(w), (ScreenRect{2000, 100, 300, 200}));
    EXPECT_EQ(desktop->window_rect(0), std::nullopt);
    XDestroyWindow(d, w);
    XSync(d, False);
    EXPECT_EQ(desktop->window_rect(w), std::nullopt) << "a window that has gone";

    ASSERT_TRUE(desktop->set_cursor_pos(3199, 1023));
    EXPECT_EQ(server.pointer_once_at({3199, 1023}), (std::pair{3199, 1023}));
}

}  // namespace
}  // namespace kelmtor
