// Which part of the desktop the trackpad maps onto, for monitor layouts given
// as tables, and how the layout is re-read while the program runs.
#include "pointer/pointer_area.h"

#include <gtest/gtest.h>

#include "platform/recording_desktop.h"
#include "support/fake_clock.h"

namespace kelmtor {
namespace {

// The primary monitor, one to its right (shorter) and one up and to the left of it.
const Monitor kMain{{0, 0, 1920, 1080}, true, "main"};
// Its bottom edge is at 1024, 56 pixels above that of the primary, which leaves a strip beneath it
// that belongs to no monitor.
const Monitor kRight{{1920, 0, 1280, 1024}, false, "right"};
const Monitor kLeft{{-1600, -200, 1600, 900}, false, "left"};

// One layout with the area it must give. A window without a value means that its place is not
// known; an expected area without a value means that there is no monitor to choose.
struct AreaCase {
    const char* name;
    std::vector<Monitor> monitors;
    std::optional<ScreenRect> window;
    PointerScreen mode;
    std::optional<ScreenRect> expected;
};

class PointerAreaTable : public testing::TestWithParam<AreaCase> {};

TEST_P(PointerAreaTable, PicksTheArea) {
    const AreaCase& c = GetParam();
    EXPECT_EQ(pointer_area(c.monitors, c.window, c.mode), c.expected);
}

// These copy the monitors above and so must stay below them: objects at namespace scope in one
// file are initialised in the order they are defined.
const std::vector<Monitor> kTwo{kMain, kRight};
const std::vector<Monitor> kThree{kMain, kRight, kLeft};
constexpr auto W = PointerScreen::window;
constexpr auto A = PointerScreen::all;

// The window cases turn on the overlap. At x 1700 with width 705, 220 pixels lie on the primary
// and 485 on the right monitor; at 1820 with width 200 it is 100 each, and the primary wins. A
// window at (2000, 1030) touches neither, but is 6 pixels below the right monitor and 80 from the
// primary. In all mode the result is the bounding box: for three monitors x runs from -1600 to
// 3200, which is 4800 wide.
INSTANTIATE_TEST_SUITE_P(
    Layouts, PointerAreaTable,
    testing::Values(
        AreaCase{"WindowOnThePrimary", kTwo, ScreenRect{607, 592, 705, 423}, W, kMain.area},
        AreaCase{"WindowOnTheSecond", kTwo, ScreenRect{2200, 300, 705, 423}, W, kRight.area},
        AreaCase{"MostOfTheWindowDecides", kTwo, ScreenRect{1700, 100, 705, 423}, W, kRight.area},
        AreaCase{"AnEvenSplitGoesToThePrimary", kTwo, ScreenRect{1820, 0, 200, 100}, W, kMain.area},
        AreaCase{"WindowBeyondEveryMonitorTakesTheNearest", kTwo, ScreenRect{3400, 1100, 200, 100},
                 W, kRight.area},
        AreaCase{"WindowBelowTheShortMonitorTakesTheNearest", kTwo,
                 ScreenRect{2000, 1030, 200, 100}, W, kRight.area},
        AreaCase{"WindowAtNegativeCoordinates", kThree, ScreenRect{-1000, 0, 400, 300}, W,
                 kLeft.area},
        AreaCase{"UnknownWindowPlaceTakesThePrimary", kTwo, std::nullopt, W, kMain.area},
        AreaCase{"PrimaryListedLater",
                 {kRight, Monitor{{0, 0, 1920, 1080}, true, "main"}},
                 std::nullopt,
                 W,
                 kMain.area},
        AreaCase{"EmptyWindowTakesThePrimary", kTwo, ScreenRect{2200, 300, 0, 0}, W, kMain.area},
        AreaCase{"AllSpansSideBySideMonitors", kTwo, ScreenRect{2200, 300, 705, 423}, A,
                 ScreenRect{0, 0, 3200, 1080}},
        AreaCase{"AllSpansMonitorsAtNegativeCoordinates", kThree, std::nullopt, A,
                 ScreenRect{-1600, -200, 4800, 1280}},
        AreaCase{"AllWithOneMonitorIsThatMonitor", {kMain}, std::nullopt, A, kMain.area},
        AreaCase{"NoMonitorNoArea", {}, ScreenRect{0, 0, 100, 100}, W, std::nullopt},
        AreaCase{"NoMonitorNoAreaInAllMode", {}, std::nullopt, A, std::nullopt}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(PointerScreenSetting, ReadsExactlyTheTwoWords) {
    EXPECT_EQ(parse_pointer_screen("window"), PointerScreen::window);
    EXPECT_EQ(parse_pointer_screen("all"), PointerScreen::all);
    // Case counts, and a word that is not known gives no value instead of a default.
    EXPECT_EQ(parse_pointer_screen("All"), std::nullopt);
    EXPECT_EQ(parse_pointer_screen(""), std::nullopt);
    EXPECT_EQ(parse_pointer_screen("screen"), std::nullopt);
}

struct LiveLayout : testing::Test {
    LiveLayout() {
        desktop.set_monitors({kMain});
        desktop.set_window_rect(kWindow, {607, 592, 705, 423});
    }
    ScreenRect area() { return live.area(kWindow, kFallback); }

    static constexpr WindowId kWindow = 77;
    static constexpr ScreenRect kFallback{0, 0, 1280, 720};
    RecordingDesktop desktop;
    test::FakeClock clock;
    PointerArea live{desktop, desktop, clock};
};

TEST_F(LiveLayout, AMonitorThatComesOrGoesCountsWithinHalfASecond) {
    EXPECT_EQ(area(), kMain.area);
    desktop.set_monitors({kMain, kRight});
    desktop.set_window_rect(kWindow, {2200, 300, 705, 423});
    // The first call read the layout, and until half a second has passed that answer is kept, for
    // the window's place too. The next step of 0.1 completes the 0.5 and both changes show
    // together.
    clock.advance(0.4);
    EXPECT_EQ(area(), kMain.area) << "not read again yet";
    clock.advance(0.1);
    EXPECT_EQ(area(), kRight.area) << "the window was dragged onto the new monitor";
    desktop.set_monitors({kMain});
    clock.advance(0.5);
    EXPECT_EQ(area(), kMain.area) << "its monitor went away";
}

TEST_F(LiveLayout, ANewModeCountsAtOnce) {
    desktop.set_monitors({kMain, kRight});
    EXPECT_EQ(area(), kMain.area);
    // The clock does not move between the two calls, so the new answer comes from the mode and not
    // from a timed reading.
    live.set_mode(PointerScreen::all);
    EXPECT_EQ(area(), (ScreenRect{0, 0, 3200, 1080}));
}

TEST_F(LiveLayout, NoMonitorsFallsBackToTheGivenScreen) {
    // The fixture has set a monitor, but asking for the list now fails; the area is then the
    // caller's screen.
    desktop.fail("monitors");
    EXPECT_EQ(area(), kFallback);
}

}  // namespace
}  // namespace kelmtor
