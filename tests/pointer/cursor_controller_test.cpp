// Frame sequences through the cursor controller against the recording desktop.
#include "pointer/cursor_controller.h"

#include <gtest/gtest.h>

#include "support/action_rig.h"
#include "support/poses.h"

namespace kelmtor {
namespace {

using namespace test;
using namespace test::poses;
using Lines = std::vector<std::string>;

// Index out, middle bent, thumb on the middle finger's last bone.
LandmarkMap left_touch() {
    // This pose must pass is_thumb_clicking, which CursorPoses checks. The thumb tip is set
    // halfway between landmarks 11 and 12, and the middle finger is bent by its own angles rather
    // than curled like ring and pinky.
    return HandBuilder()
        .finger(M, Bend{0, 20, 10})
        .fingers({R, P}, kCurled)
        .thumb_tip_on(11, 12, 0.5, -20)
        .build();
}
LandmarkMap no_touch() {
    // A plain pointer() already rests its thumb on the middle finger and counts as a touch, as the
    // last test in this file uses it. The thumb is therefore moved well off the finger here;
    // otherwise the frames meant as a release would go on holding the click.
    return pointer().thumb_tip_on(10, 11, 0.5, -120).build();
}
// Thumb on the ring finger, middle raised.
LandmarkMap double_touch() {
    // Landmarks 14 and 15 belong to the ring finger, so the thumb's place is what sets this apart
    // from left_touch(), where it lies on 11 and 12.
    return HandBuilder()
        .fingers({R}, kHalf)
        .fingers({P}, kCurled)
        .thumb_tip_on(14, 15, 0.5, 0)
        .build();
}
// Index and middle out, thumb tip on the pinky tip.
LandmarkMap right_pinch() {
    LandmarkMap lm = HandBuilder().fingers({R, P}, kCurled).build();
    // The thumb tip (4) goes 20 pixels below the pinky tip (20), as y grows downwards. Joint 3 is
    // then placed from the new tip, so that the thumb's last bone keeps a plausible length instead
    // of stretching across the hand.
    lm[4] = {lm[20].x, lm[20].y + 20};
    lm[3] = {lm[4].x - 30, lm[4].y + 20};
    return lm;
}

struct Rig {
    Rig() : cursor(rig.actions, gr, rig.clock) {}
    std::optional<std::string> frame(const LandmarkMap& lm, bool freeze = false,
                                     bool scrolling = false, bool enter = false,
                                     const LandmarkMap* clicker = nullptr) {
        rig.clock.advance(1.0 / 30);
        return cursor.update_cursor({.lm = lm,
                                     .freeze_cursor = freeze,
                                     .bbox = {160, 54, 480, 234},
                                     .screen_width = screen.width,
                                     .screen_height = screen.height,
                                     .screen_x = screen.x,
                                     .screen_y = screen.y,
                                     .box_w = 320,
                                     .box_h = 180,
                                     .two_hand_mode = clicker != nullptr,
                                     .clicker_lm = clicker,
                                     .is_scrolling_mode = scrolling,
                                     .is_enter_active = enter,
                                     .bindings = bindings});
    }
    void frames(const LandmarkMap& lm, int n) {
        for (int i = 0; i < n; ++i) frame(lm);
    }
    Lines buttons() {
        rig.actions.join_workers();
        Lines out;
        for (const auto& e : rig.desktop.events()) {
            if (e.rfind("button", 0) == 0) out.push_back(e);
        }
        return out;
    }
    Lines keys() {
        Lines out;
        for (const auto& e : rig.desktop.events()) {
            if (e.rfind("key", 0) == 0) out.push_back(e);
        }
        return out;
    }
    ScreenRect screen{0, 0, 1920, 1080};
    const GestureBindings* bindings = nullptr;
    GestureRecognizer gr;
    ActionRig rig;
    CursorController cursor;
};

// The other tests rest on these poses. If a change to the builder or the recognizer's thresholds
// breaks one, it shows here first rather than as a puzzling click count below.
TEST(CursorPoses, AreWhatTheyClaim) {
    const GestureRecognizer g;
    EXPECT_TRUE(g.is_thumb_clicking(left_touch()));
    EXPECT_FALSE(g.is_thumb_clicking(no_touch(), true));
    EXPECT_TRUE(g.is_double_click_gesture(double_touch()));
    EXPECT_TRUE(g.is_right_click_gesture(right_pinch()));
}

TEST(CursorLeftClick, AOneFrameTouchIsOneClickWithItsPause) {
    Rig r;
    EXPECT_EQ(r.frame(left_touch()), "Clicking");
    r.frame(no_touch());
    EXPECT_EQ(r.buttons(), (Lines{"button left down", "button left up"}));
    // Exactly one pause, of 0.03 seconds, is asked of the clock for the click.
    EXPECT_EQ(r.rig.clock.sleeps(), std::vector<double>{0.03});
}

TEST(CursorLeftClick, HeldNineteenFramesBecomesADragUntilReleased) {
    Rig r;
    r.frames(left_touch(), 18);
    // Two events are the one click sent when the touch began; frames 2 to 18 add nothing. Frame 19
    // then presses the button without letting it go, and the release frame brings the matching up.
    EXPECT_EQ(r.buttons().size(), 2u);
    EXPECT_EQ(r.frame(left_touch()), "Dragging");
    EXPECT_EQ(r.buttons(), (Lines{"button left down", "button left up", "button left down"}));
    r.frame(no_touch());
    EXPECT_EQ(r.buttons().back(), "button left up");
    EXPECT_FALSE(r.rig.actions.is_left_clicked());
}

TEST(CursorLeftClick, ATouchDuringSuppressionWaitsForReleaseAndATouchAgain) {
    Rig r;
    r.cursor.clicks.click_suppress_frames = 3;
    r.frames(left_touch(), 10);
    EXPECT_TRUE(r.buttons().empty());
    r.frame(no_touch());
    r.frame(left_touch());
    EXPECT_EQ(r.buttons(), (Lines{"button left down", "button left up"}));
}

TEST(CursorLeftClick, SuppressionReleasesADragAtOnce) {
    Rig r;
    r.frames(left_touch(), 20);
    ASSERT_TRUE(r.cursor.clicks.is_drag_mode);
    r.cursor.clicks.click_suppress_frames = 15;
    r.frame(left_touch());
    EXPECT_EQ(r.buttons().back(), "button left up");
    EXPECT_FALSE(r.cursor.clicks.is_drag_mode);
}

TEST(CursorLeftClick, AFreezeOrTheThreeFingerGestureKeepsTheTouchFromClickingButNotFromItsLabel) {
    Rig r;
    // The label and the button are decided apart: a frozen frame still reports the touch, so the
    // label alone does not prove that a click was sent.
    EXPECT_EQ(r.frame(left_touch(), true), "Clicking");
    EXPECT_TRUE(r.buttons().empty());
}

TEST(CursorClickerHand, APinchOfTheOtherHandClicksUnlessThePointerIsAFist) {
    Rig r;
    // The clicker's thumb tip is put 10 pixels beside its index tip. The pointer hand shows no
    // touch, so the click can come from the other hand alone. The fist gets a rig of its own, free
    // of what the first click left behind.
    LandmarkMap pinch = HandBuilder().at(100, 300).fingers({M, R, P}, kHalf).build();
    pinch[4] = {pinch[8].x + 10, pinch[8].y};
    r.frame(no_touch(), false, false, false, &pinch);
    EXPECT_EQ(r.buttons(), (Lines{"button left down", "button left up"}));
    Rig blocked;
    blocked.frame(fist().build(), false, false, false, &pinch);
    EXPECT_TRUE(blocked.buttons().empty());
}

// Held on for 100 frames, a pinch clicks once: the cooldown does not ready it again.
TEST(CursorRightClick, FiresOnTheFifthFrameOncePerPinchAndCoolsDown) {
    Rig r;
    r.frames(right_pinch(), 4);
    EXPECT_TRUE(r.buttons().empty());
    EXPECT_EQ(r.frame(right_pinch()), "Right Click");
    r.frames(right_pinch(), 100);
    EXPECT_EQ(r.buttons(), (Lines{"button right down", "button right up"}));

    // Fired at frame f: refused until f + 29; the next at f + 34 at the earliest.
    Rig c;
    c.frames(right_pinch(), 5);   // f = 5
    c.frame(no_touch());          // f + 1: released
    // The pinch is held from f + 2, but the frames up to f + 29 do not count towards the five it
    // needs. Frames f + 30 to f + 33 make four, and f + 34, the 39th frame of this rig, makes the
    // fifth.
    c.frames(right_pinch(), 32);  // f + 2 .. f + 33
    EXPECT_EQ(c.buttons().size(), 2u);
    c.frame(right_pinch());  // f + 34
    EXPECT_EQ(c.buttons().size(), 4u);
}

TEST(CursorRightClick, BlockedForTwentyFramesAfterScrollModeEnds) {
    Rig r;
    // Frame 1 scrolls. The pinch frames 2 to 21 are refused, although five would otherwise be
    // enough; five more then give one click.
    r.frame(no_touch(), false, true);
    for (int i = 0; i < 20; ++i)
        r.frame(right_pinch());  // the frame scroll mode ended and 19 after
    EXPECT_TRUE(r.buttons().empty());
    r.frames(right_pinch(), 5);
    EXPECT_EQ(r.buttons().size(), 2u);
}

TEST(CursorDoubleClick, OncePerGestureFromAWorker) {
    Rig r;
    // Fifty frames of one gesture give two clicks, four events. Only after the pose is left does
    // it fire again, which brings the total to eight.
    r.frames(double_touch(), 50);
    EXPECT_EQ(r.buttons(),
              (Lines{"button left down", "button left up", "button left down", "button left up"}));
    r.frame(no_touch());
    r.frame(double_touch());
    EXPECT_EQ(r.buttons().size(), 8u);
}

TEST(CursorDpad, PressOnFrameThreeThenRepeats) {
    Rig r;
    const LandmarkMap thumb_left = thumb_only().build();
    std::vector<int> pressed_on;
    for (int frame = 1; frame <= 50; ++frame) {
        const std::size_t before = r.keys().size();
        r.frame(thumb_left);
        if (r.keys().size() > before) pressed_on.push_back(frame);
    }
    // The gaps are 16 frames after the first press, then four of 5, then 4: at 30 frames a second
    // about 0.53, 0.17 and 0.13 seconds, so the repeat speeds up while the pose is held.
    EXPECT_EQ(pressed_on, (std::vector<int>{3, 19, 24, 29, 34, 39, 43, 47}));
    EXPECT_EQ(r.keys().front(), "key left down");
    EXPECT_EQ(r.rig.action_lines()[3], "ACTION: D-PAD TRIGGER: LEFT ARROW");
}

TEST(CursorDpad, NoArrowsWhileOrAfterTheEnterGestureUntilThePoseIsLeft) {
    Rig r;
    const LandmarkMap thumb = thumb_only().build();
    // One frame of the Enter gesture is enough to lock the arrows for as long as the thumb pose
    // lasts. Ten more frames would otherwise press on the third; after a frame of another pose,
    // three frames give one press, down and up.
    r.frame(thumb, false, false, true);
    r.frames(thumb, 10);
    EXPECT_TRUE(r.keys().empty());
    r.frame(no_touch());
    r.frames(thumb, 3);
    EXPECT_EQ(r.keys().size(), 2u);
}

TEST(CursorDpad, ADiagonalPalmCountsButPressesNothingAndTurningRestartsTheCount) {
    Rig r;
    r.frames(thumb_only().rotate(45).build(), 5);
    EXPECT_TRUE(r.keys().empty());
    // Had the five diagonal frames counted towards the left arrow, it would have been pressed by
    // now. The count starts over with the new direction, so the press comes on its third frame.
    r.frames(thumb_only().build(), 2);
    EXPECT_TRUE(r.keys().empty());
    r.frame(thumb_only().build());
    EXPECT_EQ(r.keys().size(), 2u);
}

// The pointer hand with its index fingertip at (x, y) of the display frame.
LandmarkMap fingertip_at(int x, int y) {
    // The whole hand is shifted by the same amount, so the pose stays as it was and only its place
    // changes. It has to be a pose without a touch, since a touch holds the cursor still.
    LandmarkMap lm = no_touch();
    const int dx = x - lm[8].x, dy = y - lm[8].y;
    for (auto& p : lm) p = {p.x + dx, p.y + dy};
    return lm;
}

TEST(CursorMotion, TheFingertipMapsTheRegionOntoTheScreenAndFirstSampleJumps) {
    Rig r;
    const auto place = fingertip_at;
    r.frame(place(100, 20));  // left of and above the region: the top-left corner
    EXPECT_EQ(r.rig.actions.last_cursor_pos(), (std::pair<int, int>{0, 0}));
    r.cursor.reset_filters();
    // Right of and below: the target is the screen size, and the pointer
    // stops on the screen's last pixel.
    r.frame(place(600, 300));
    EXPECT_EQ(r.rig.actions.last_cursor_pos(), (std::pair<int, int>{1919, 1079}));
    r.cursor.reset_filters();
    // Half of the region each way: (320 - 160) / 320 x 1920 = 960 and (144 - 54) / 180 x 1080 =
    // 540.
    r.frame(place(320, 144));  // the middle
    EXPECT_EQ(r.rig.actions.last_cursor_pos(), (std::pair<int, int>{960, 540}));
    r.frame(place(480, 234));  // later samples are smoothed: not all the way
    const auto pos = *r.rig.actions.last_cursor_pos();
    EXPECT_GT(pos.first, 960);
    EXPECT_LT(pos.first, 1920);
}

// The corners are pixels of the area itself, so bottom_right is origin plus size minus one, while
// middle is origin plus half the size. For the monitor on the right that is 1920 + 1280 - 1 = 3199
// and 1920 + 640 = 2560.
struct AreaCorners {
    const char* name;
    ScreenRect screen;
    std::pair<int, int> top_left, bottom_right, middle;
};

class CursorArea : public testing::TestWithParam<AreaCorners> {};

// The region's corners land on the area's corners: on a monitor beside or
// above the primary one, or on a desktop of several monitors.
TEST_P(CursorArea, TheRegionsCornersLandOnTheAreasCorners) {
    const AreaCorners& c = GetParam();
    Rig r;
    r.screen = c.screen;
    // The last two fingertips lie outside the region, which runs from (160, 54) to (480, 234), and
    // must stop at the same corners.
    const std::pair<LandmarkMap, std::pair<int, int>> corners[] = {
        {fingertip_at(160, 54), c.top_left},
        {fingertip_at(480, 234), c.bottom_right},
        {fingertip_at(320, 144), c.middle},
        {fingertip_at(0, 0), c.top_left},
        {fingertip_at(639, 359), c.bottom_right}};
    for (const auto& [lm, expected] : corners) {
        // Makes each point a first sample, which jumps to its target; otherwise it would be
        // smoothed from the corner before and fall short.
        r.cursor.reset_filters();
        r.frame(lm);
        EXPECT_EQ(r.rig.actions.last_cursor_pos(), expected);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Areas, CursorArea,
    testing::Values(
        AreaCorners{"Primary", {0, 0, 1920, 1080}, {0, 0}, {1919, 1079}, {960, 540}},
        AreaCorners{
            "RightOfThePrimary", {1920, 0, 1280, 1024}, {1920, 0}, {3199, 1023}, {2560, 512}},
        AreaCorners{"LeftOfAndAboveThePrimary",
                    {-1600, -200, 1600, 900},
                    {-1600, -200},
                    {-1, 699},
                    {-800, 250}},
        AreaCorners{
            "WholeDesktop", {-1600, -200, 4800, 1280}, {-1600, -200}, {3199, 1079}, {800, 440}}),
    [](const auto& info) { return std::string(info.param.name); });

// The cursor follows the fingertip as the hand model placed it, to a
// fraction of a pixel, rather than the tracker's smoothed landmarks (which
// trail a moving hand by some frames); the classic setting keeps the smoothed
// landmarks, in whole pixels.
TEST(CursorMotion, TheModelsOwnFingertipDrivesTheCursorUnlessClassic) {
    const auto frame = [](Rig& r, const LandmarkMap& lm, PrecisePoint tip) {
        r.rig.clock.advance(1.0 / 30);
        r.cursor.update_cursor({.lm = lm,
                                .bbox = {160, 54, 480, 234},
                                .screen_width = 1920,
                                .screen_height = 1080,
                                .box_w = 320,
                                .box_h = 180,
                                .fingertip = tip});
        return *r.rig.actions.last_cursor_pos();
    };
    // The smoothed landmarks at the region's middle, then 40 px to the right;
    // the model's own fingertip 10.1 px right of them, then 80 px.
    const LandmarkMap middle = fingertip_at(320, 144), right = fingertip_at(360, 144);
    Rig adaptive;
    EXPECT_EQ(frame(adaptive, middle, {330.1, 144.4}), (std::pair<int, int>{1021, 542}));
    EXPECT_GT(frame(adaptive, right, {400, 144}).first, 1300) << "where the model's tip went";

    Rig classic;
    PointerSettings settings;
    settings.filter = PointerSettings::Filter::classic;
    classic.cursor.set_pointer_settings(settings);
    EXPECT_EQ(frame(classic, middle, {330.1, 144.4}), (std::pair<int, int>{960, 540}));
    EXPECT_LE(frame(classic, right, {400, 144}).first, 1200) << "where the smoothed tip went";
}

TEST(CursorMotion, IndexAndMiddleOutNeitherMoveNorAdvanceTheFilters) {
    Rig r;
    r.frame(open_palm().fingers({R, P}, kCurled).build());
    EXPECT_FALSE(r.cursor.motion.filter_x.has_value());
    EXPECT_FALSE(r.rig.actions.last_cursor_pos().has_value());
    r.frame(no_touch(), /*freeze=*/true);
    EXPECT_EQ(r.cursor.placements(), 0) << "neither placed the cursor";
}

TEST(CursorMotion, TheCursorHoldsStillFromATapUntilADragBegins) {
    Rig r;
    r.frame(no_touch());
    const auto before = r.rig.actions.last_cursor_pos();
    LandmarkMap touch = left_touch();
    // The hand moves 40 pixels along with the touch, so a cursor that still followed it would show
    // a new position. Eighteen frames stop just short of the drag.
    for (auto& p : touch) p.x += 40;
    for (int i = 0; i < 18; ++i) r.frame(touch);
    EXPECT_EQ(r.rig.actions.last_cursor_pos(), before);

    // Frames that place the cursor are counted: not those of the tap's hold,
    // again each frame once the drag begins.
    Rig p;
    p.frame(no_touch());
    const LandmarkMap tucked = pointer().build();  // the thumb on the middle finger: a touch
    for (int i = 0; i < 18; ++i) p.frame(tucked);
    EXPECT_EQ(p.cursor.placements(), 1);
    // Frame 19 begins the drag and already places the cursor, and frame 20 does so again: 1 + 2 =
    // 3.
    p.frame(tucked);
    p.frame(tucked);
    EXPECT_EQ(p.cursor.placements(), 3);
    EXPECT_EQ(p.buttons(), (Lines{"button left down", "button left up", "button left down"}));
}

// ---- The dwell click ----

// A hand that comes into view at (x, y) of the trackpad region and moves
// right by `by` display pixels over half a second, then rests.
void arrive(Rig& r, int x, int y, int by = 20) {
    for (int i = 0; i <= 15; ++i) r.frame(fingertip_at(x + by * i / 15, y));
}

int clicks_of(Rig& r) {
    int n = 0;
    for (const auto& b : r.buttons()) n += b == "button left down";
    return n;
}

// Switched off (the first-run setting), a resting cursor clicks nothing.
// Switched on, it clicks once where it rests after the set time, with the
// button's down and up 0.03 s apart, however long it rests on; moved away
// and resting again, it clicks again.
TEST(CursorDwell, ARestingCursorClicksOnceWhereItRests) {
    Rig off;
    arrive(off, 300, 140);
    off.frames(fingertip_at(320, 140), 90);
    EXPECT_EQ(clicks_of(off), 0);

    Rig r;
    r.cursor.dwell.set_settings({.on = true});
    arrive(r, 300, 140);
    r.frames(fingertip_at(320, 140), 10);
    const auto rest = r.rig.actions.last_cursor_pos();
    std::optional<std::string> label;
    int frames = 10;
    while (frames < 60 && clicks_of(r) == 0) {
        label = r.frame(fingertip_at(320, 140));
        ++frames;
    }
    EXPECT_EQ(label, "Dwell Click");
    EXPECT_NEAR(frames, 30, 3) << "about a second of rest";
    EXPECT_EQ(r.buttons(), (Lines{"button left down", "button left up"}));
    EXPECT_EQ(r.rig.clock.sleeps(), std::vector<double>{0.03});
    EXPECT_EQ(r.rig.actions.last_cursor_pos(), rest) << "where it rests";
    r.frames(fingertip_at(320, 140), 150);
    EXPECT_EQ(clicks_of(r), 1) << "resting on clicks no more";
    arrive(r, 320, 140, 30);
    r.frames(fingertip_at(350, 140), 40);
    EXPECT_EQ(clicks_of(r), 2);
}

// Moving out of the radius while it waits starts the dwell again; so does a
// pose that freezes the cursor. A hand that comes into view at rest clicks
// nothing until it has moved.
TEST(CursorDwell, MovingAwayOrAFreezeCancelsAndANewHandMustMoveFirst) {
    Rig r;
    r.cursor.dwell.set_settings({.on = true});
    arrive(r, 300, 140);
    r.frames(fingertip_at(320, 140), 24);  // 0.8 s
    ASSERT_GT(*r.cursor.dwell.progress(), 0.7);
    arrive(r, 320, 140, 10);  // 30 screen px: out of the 12 px radius
    r.frames(fingertip_at(330, 140), 10);
    EXPECT_EQ(clicks_of(r), 0) << "the wait began again";
    r.frame(fingertip_at(330, 140), /*freeze=*/true);
    EXPECT_FALSE(r.cursor.dwell.progress());
    r.frames(fingertip_at(330, 140), 20);
    EXPECT_EQ(clicks_of(r), 0);
    r.frames(fingertip_at(330, 140), 15);
    EXPECT_EQ(clicks_of(r), 1);

    Rig still;
    still.cursor.dwell.set_settings({.on = true});
    still.frames(fingertip_at(320, 140), 90);
    EXPECT_EQ(clicks_of(still), 0) << "a hand that has not moved yet";
    still.cursor.reset_filters();  // the hand lost and found again
    arrive(still, 300, 140);
    still.frames(fingertip_at(320, 140), 40);
    EXPECT_EQ(clicks_of(still), 1);
}

// The thumb's clicks work beside the dwell click: a tap is a click of its
// own, after which the cursor must move before a dwell begins. With the
// left click switched off in the gestures, the dwell click still clicks.
TEST(CursorDwell, ThumbClicksKeepWorkingAndCountAsClicks) {
    Rig r;
    r.cursor.dwell.set_settings({.on = true});
    arrive(r, 300, 140);
    r.frames(fingertip_at(320, 140), 10);
    LandmarkMap touch = left_touch();
    const int dx = 320 - touch[8].x, dy = 140 - touch[8].y;
    for (auto& p : touch) p = {p.x + dx, p.y + dy};
    r.frame(touch);
    EXPECT_EQ(r.buttons(), (Lines{"button left down", "button left up"})) << "the tap";
    r.frames(fingertip_at(320, 140), 60);
    EXPECT_EQ(clicks_of(r), 1) << "no dwell click before the cursor moves";

    GestureBindings no_tap = GestureBindings::defaults();
    no_tap.set_on(GestureId::left_click, false);
    Rig d;
    d.bindings = &no_tap;
    d.cursor.dwell.set_settings({.on = true});
    arrive(d, 300, 140);
    d.frame(touch);
    EXPECT_EQ(clicks_of(d), 0) << "the tap is switched off";
    arrive(d, 320, 140);
    d.frames(fingertip_at(340, 140), 40);
    EXPECT_EQ(clicks_of(d), 1);
}

// The time and the radius are settings: a hand trembling 3 display pixels
// (18 screen pixels) either way rests for a 30 px radius, not for a 12 px
// one; half a second clicks after half a second.
TEST(CursorDwell, TimeAndRadiusAreSettings) {
    struct Case {
        DwellSettings settings;
        int clicks;
        // The frames of the rest between which the click comes (the cursor
        // settles for a few frames before it rests).
        int from, to;
    };
    for (const Case& c : {Case{{true, 0.5, 30}, 1, 15, 24}, Case{{true, 2.0, 30}, 1, 60, 69},
                          Case{{true, 1.0, 12}, 0, 0, 0}}) {
        Rig r;
        r.cursor.dwell.set_settings(c.settings);
        arrive(r, 300, 140);
        int clicked_at = 0;
        for (int i = 0; i < 90; ++i) {
            if (r.frame(fingertip_at(320 + (i / 4 % 2 ? 3 : -3), 140)) == "Dwell Click")
                clicked_at = i;
        }
        EXPECT_EQ(clicks_of(r), c.clicks) << c.settings.seconds << " s, " << c.settings.radius;
        if (c.clicks) {
            EXPECT_GE(clicked_at, c.from) << c.settings.seconds << " s";
            EXPECT_LE(clicked_at, c.to) << c.settings.seconds << " s";
        }
    }
}

}  // namespace
}  // namespace kelmtor
