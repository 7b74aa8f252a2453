// One tick of the dispatcher: packets, modes, tidying up, window state, light,
// drawing and the back-off after failures.
#include <gtest/gtest.h>

#include <stdexcept>

#include "pipeline/status_line.h"
#include "support/dispatch_rig.h"
#include "support/poses.h"

namespace kelmtor {
namespace {

using namespace test;
using namespace test::poses;
using Lines = std::vector<std::string>;

SeenHand right(HandBuilder pose) {
    return {pose.at(420, 300).build(), "Right"};
}
SeenHand left(HandBuilder pose) {
    return {pose.left_hand().at(220, 300).build(), "Left"};
}

// A pass with a held modifier, a held left button and an open window switch.
void hold_everything(DispatchRig& rig) {
    rig.pass({left(alt_l()), right(pointing())});
    // The pass only brings the Alt key; the button and the window switch are set directly on the
    // actions, so no click or switch pose is needed. A failed ASSERT below leaves this helper, not
    // the test that called it.
    rig.actions.left_click_down();  // a drag in progress
    rig.actions.cycle_alt_tab();
    ASSERT_TRUE(rig.actions.is_left_clicked());
    ASSERT_TRUE(rig.actions.is_alt_tabbing());
    ASSERT_EQ(rig.dispatcher.active_modifiers(), ModifierSet{"ALT"});
}

void expect_released(DispatchRig& rig) {
    EXPECT_FALSE(rig.actions.is_left_clicked());
    EXPECT_FALSE(rig.actions.is_alt_tabbing());
    EXPECT_TRUE(rig.dispatcher.active_modifiers().empty());
}

TEST(Tick, AnEmptySlotWaitsOneTimerPeriod) {
    DispatchRig rig;
    // The return value is the delay in milliseconds until the next tick. With no packet there is
    // no pass, and so nothing to render.
    EXPECT_EQ(rig.empty_tick(), 10);
    EXPECT_FALSE(rig.dispatcher.last_tick_was_pass());
    EXPECT_EQ(rig.host.renders, 0);
}

// A tick asked for while one runs (a packet handed over while the window
// works for the running tick) does nothing: the running tick keeps its hands,
// and the packet waits in the slot for the next tick.
TEST(Tick, NeverRunsInsideAnother) {
    DispatchRig rig;
    const SeenHand first = right(pointing());
    const SeenHand second{v_sign().at(300, 400).build(), "Right"};
    // The start value is no valid delay, so the later check for 10 also proves that the nested
    // tick was really called.
    int inner = -1;
    bool handed_over = false;
    rig.host.during_render = [&] {
        // The hook runs on every render, including that of the second tick below. Without this
        // guard it would hand over another packet and tick again there.
        if (handed_over) return;
        handed_over = true;
        rig.queue.put_replacing(DispatchRig::packet({second}));
        inner = rig.dispatcher.tick(false);
    };
    rig.pass({first});
    EXPECT_EQ(inner, 10);
    EXPECT_EQ(rig.host.renders, 1);
    ASSERT_EQ(rig.dispatcher.last_hands().size(), 1u);
    // The wrist still matches the first hand, so the nested call neither took the second packet
    // nor replaced the hands of the tick that was drawing.
    EXPECT_EQ(rig.dispatcher.last_hands()[0].lm[0], first.lm[0]);
    ASSERT_TRUE(rig.queue.full()) << "the packet waits for the next tick";
    rig.dispatcher.tick();
    EXPECT_EQ(rig.host.renders, 2);
    EXPECT_EQ(rig.dispatcher.last_hands()[0].lm[0], second.lm[0]);
}

TEST(Tick, EmptyTicksLowerTheTickCooldowns) {
    DispatchRig rig;
    rig.passes(15, {right(v_sign())});
    ASSERT_EQ(rig.dispatcher.pointer_routing().shortcuts().hold(GestureId::paste).cooldown, 15);
    for (int i = 0; i < 5; ++i) rig.empty_tick();
    EXPECT_EQ(rig.dispatcher.pointer_routing().shortcuts().hold(GestureId::paste).cooldown, 10);
}

// A tracker failure (no result) and an empty result are both passes without
// hands: everything held is let go.
TEST(Tick, APassWithoutHandsReleasesEverything) {
    for (bool tracker_failed : {true, false}) {
        DispatchRig rig;
        hold_everything(rig);
        VisionPacket packet;
        packet.image = cv::Mat(480, 640, CV_8UC3, cv::Scalar::all(50));
        packet.raw_image = packet.image;
        // Results left unset stand for a tracker that failed; an empty HandResults stands for one
        // that ran and found no hand. Both must take the same releasing path.
        if (!tracker_failed) packet.results = HandResults{};
        rig.pass_packet(std::move(packet));
        expect_released(rig);
        EXPECT_EQ(rig.dispatcher.pointer_routing().right_pointer_hold_frames(), 0);
        // One render comes from the pass in hold_everything and one from the pass without hands.
        EXPECT_EQ(rig.host.renders, 2) << "a pass always reaches the drawing";
    }
}

TEST(Tick, TrackingOffReleasesOnTheFirstHandPassAndRoutesNothing) {
    DispatchRig rig;
    hold_everything(rig);
    rig.host.window_flags.track_flag = false;
    // Drops what was recorded while tracking was still on, so a cursor event found below can only
    // come from a pass made with tracking off.
    rig.clear();
    rig.pass({left(alt_l()), right(pointing())});
    expect_released(rig);
    for (const auto& e : rig.desktop.events()) EXPECT_NE(e.rfind("cursor", 0), 0u) << e;
    // The Alt pose is still shown on these passes. A release that happened only once, with routing
    // going on afterwards, would press the key again here.
    rig.passes(3, {left(alt_l()), right(pointing())});
    EXPECT_TRUE(rig.dispatcher.active_modifiers().empty()) << "not pressed again while off";
}

TEST(Tick, TrainingModeActsOnNothingAndNamesTheHands) {
    DispatchRig rig;
    rig.host.window_flags.training_mode = true;
    // Twenty passes are more than the 15 after which the V sign sets its paste cooldown in the
    // test above, so the empty desktop record at the end covers a held gesture as well as the
    // pointing that follows.
    rig.passes(20, {left(alt_l()), right(v_sign())});
    EXPECT_EQ(rig.dispatcher.training().lines(),
              (Lines{"Left (Mode): ALT", "Right (Pointer): V-Sign (Paste)"}));
    rig.passes(20, {right(pointing())});
    EXPECT_EQ(rig.desktop.events(), Lines{});
}

TEST(Tick, TwoHandsWithoutSidesAreBothLeftHands) {
    DispatchRig rig;
    // A null side means that the tracker gave no label. Position does not help: the hand at x 420
    // stands where the right hand stands in the other tests and still counts as left.
    rig.pass({{alt_l().at(220, 300).build(), nullptr}, {pointing().at(420, 300).build(), nullptr}});
    const auto& hands = rig.dispatcher.last_hands();
    ASSERT_EQ(hands.size(), 2u);
    EXPECT_TRUE(hands[0].is_left);
    EXPECT_TRUE(hands[1].is_left);
    // The first left hand modifies; there is no right hand, so no pointer.
    EXPECT_EQ(rig.dispatcher.active_modifiers(), ModifierSet{"ALT"});
    EXPECT_FALSE(rig.dispatcher.pointer_routing().last_pointer_hand());
}

// Failing ticks back off 20, 40, 80 ... 2000 ms with one record a second; the
// next good tick restores 10 ms.
TEST(Tick, FailuresBackOffAndAreLoggedOnceASecond) {
    DispatchRig rig;
    rig.host.fail_render = true;
    std::vector<int> delays;
    // The delays are only returned, not waited for, so the test clock moves just 1/30 s per pass
    // plus the 0.01 s added here. The delay doubles from 20 and is capped: 1280 would become 2560
    // and is cut to 2000.
    for (int i = 0; i < 10; ++i) {
        delays.push_back(rig.pass());
        rig.clock.advance(0.01);
    }
    EXPECT_EQ(delays, (std::vector<int>{20, 40, 80, 160, 320, 640, 1280, 2000, 2000, 2000}));
    // Ten failures over 0.43 s of clock: one record.
    ASSERT_EQ(rig.errors.size(), 1u);
    EXPECT_EQ(rig.errors[0].rfind("Error in process_frame:\n", 0), 0u);
    EXPECT_NE(rig.errors[0].find("no canvas"), std::string::npos);
    rig.clock.advance(1.0);
    rig.pass();
    EXPECT_EQ(rig.errors.size(), 2u) << "a second later, the next record";
    rig.host.fail_render = false;
    // One good pass clears the back-off at once instead of halving it step by step, and the empty
    // tick after it keeps the normal period.
    EXPECT_EQ(rig.pass(), 10);
    EXPECT_EQ(rig.empty_tick(), 10);
}

// A failure inside the normal route is logged every time and the tick goes on.
TEST(Tick, ARouteFailureIsATrackingErrorAndTheFrameIsStillDrawn) {
    DispatchRig rig;
    rig.desktop.fail("capture");
    rig.screenshot_folder = "/tmp/";
    const LandmarkMap l = open_palm().left_hand().at(250, 330).build();
    LandmarkMap r = open_palm().at(390, 330).build();
    // The offset is worked out before the loop, because the loop also moves r[4], from which it is
    // taken. Shifting all points by the same amount keeps the hand's shape and puts its thumb tip
    // 10 px to the right of the left one, at the same height.
    const int dx = l[4].x + 10 - r[4].x, dy = l[4].y - r[4].y;
    for (auto& p : r) p = {p.x + dx, p.y + dy};
    LandmarkMap r_touch = r;
    // Only the index tip moves, to 10 px from the left index tip. The passes therefore show the
    // thumbs together, then the index tips together too, then the index tips apart again, with the
    // desktop's capture set to fail.
    r_touch[8] = {l[8].x + 10, l[8].y};
    rig.pass({{l, "Left"}, {r, "Right"}});
    rig.pass({{l, "Left"}, {r_touch, "Right"}});
    EXPECT_EQ(rig.pass({{l, "Left"}, {r, "Right"}}), 10);
    EXPECT_EQ(rig.pass({{l, "Left"}, {r, "Right"}}), 10);
    // Four passes lie within a fraction of a second, so two records show that the once-a-second
    // limit on failed ticks does not apply here. The delay of 10 shows that such a failure causes
    // no back-off either.
    ASSERT_EQ(rig.errors.size(), 2u);
    EXPECT_EQ(rig.errors[0].rfind("Tracking error: ", 0), 0u);
    EXPECT_EQ(rig.host.renders, 4);
    EXPECT_EQ(rig.host.previews, 4);
}

// The worker stamps a frame at the camera read and at its hand-over; the
// dispatcher adds when it took the packet and when the frame's pointer move
// reached the desktop. Latency, wait and pass are differences of those stamps.
TEST(Timing, TheLatencyOfAFrameIsTheDifferenceOfItsStamps) {
    DispatchRig rig;
    int moved = 0;
    for (int i = 0; i < 12; ++i) {
        VisionPacket packet =
            DispatchRig::packet({{pointing().at(300 + 10 * i, 300).build(), "Right"}});
        // The rig advances its clock by one frame before it ticks, so the time of taking has to be
        // predicted here for the stamps to be set relative to it.
        const double taken = rig.clock.monotonic_seconds() + 1.0 / 30;  // pass_packet's tick
        packet.times = {.captured = taken - 0.030,
                        .prepared = taken - 0.026,
                        .tracked = taken - 0.014,
                        .queued = taken - 0.012};
        rig.pass_packet(std::move(packet));
        const FrameTiming& t = rig.dispatcher.last_timing();
        EXPECT_DOUBLE_EQ(t.taken, taken);
        EXPECT_NEAR(t.wait_ms(), 12.0, 1e-6);
        // The pass runs from the camera read to the hand-over: 30 - 12 = 18 ms, made up of 4 to
        // prepare, 12 to track and 2 to hand over. With the 12 ms wait this gives the latency of
        // 30, as the clock stands still during the tick.
        EXPECT_NEAR(t.pass_ms(), 18.0, 1e-6);
        // A frame whose pointer did not move has no latency to check; the count after the loop
        // makes sure that not too many frames are skipped this way.
        if (!t.pointer_moved) continue;
        ++moved;
        EXPECT_NEAR(*t.latency_ms(), 30.0, 1e-6);
    }
    ASSERT_GE(moved, 10) << "the fingertip moved through the trackpad";
    rig.pass();  // no hand, no pointer move: no latency of its own
    EXPECT_FALSE(rig.dispatcher.last_timing().latency_ms());
    EXPECT_FALSE(rig.dispatcher.last_timing().hands);

    const auto& run = rig.stats.run();
    // The twelve frames with a hand and the one without are all passes, but only those that moved
    // the pointer add a latency.
    EXPECT_EQ(run.pass.count(), 13);
    EXPECT_EQ(run.latency.count(), moved);
    EXPECT_DOUBLE_EQ(run.latency.median(), 30.0);
    EXPECT_DOUBLE_EQ(run.prepare.median(), 4.0);
    EXPECT_DOUBLE_EQ(run.track.median(), 12.0);
    EXPECT_DOUBLE_EQ(run.hand_over.median(), 2.0);
    ASSERT_TRUE(rig.stats.first_hands_time());
    EXPECT_LT(*rig.stats.first_hands_time(), rig.clock.monotonic_seconds());
}

TEST(WindowState, HiddenMeansMinimisedOrBehindAnotherProgramWithoutAlwaysOnTop) {
    struct Row {
        const char* name;
        bool always_on_top;
        WindowId foreground;
        bool iconic;
        bool logical;
        bool overlay_shown;
        bool preview;
    };
    // In the foreground column 100 is the window itself, 200 its overlay and 7 another program.
    // The overlay and the preview are not opposites: behind another program both are drawn, and
    // only a minimised window loses its preview. Always on top keeps the overlay away when the
    // window is behind, but not when it is minimised.
    const Row rows[] = {
        {"in front", false, 100, false, false, false, true},
        {"behind another program", false, 7, false, false, true, true},
        {"the overlay in front", false, 200, false, false, false, true},
        {"behind but always on top", true, 7, false, false, false, true},
        {"iconic", true, 100, true, false, true, false},
        {"logically minimised", true, 100, false, true, true, false},
    };
    for (const auto& row : rows) {
        DispatchRig rig;
        rig.host.window_flags.always_on_top = row.always_on_top;
        rig.host.foreground = row.foreground;
        rig.host.iconic = row.iconic;
        rig.host.logical_minimized_flag = row.logical;
        rig.pass({right(pointing())});
        EXPECT_EQ(rig.host.overlay_visible, row.overlay_shown) << row.name;
        EXPECT_EQ(rig.host.previews, row.preview ? 1 : 0) << row.name;
    }
}

TEST(WindowState, TheOverlayIsWithdrawnWhenTheWindowIsBackAndNeverShownWhenOff) {
    DispatchRig rig;
    rig.host.logical_minimized_flag = true;
    rig.pass();
    ASSERT_TRUE(rig.host.overlay_visible);
    rig.host.logical_minimized_flag = false;
    rig.pass();
    EXPECT_FALSE(rig.host.overlay_visible);
    EXPECT_EQ(rig.host.calls, (Lines{"show_overlay", "withdraw_overlay"}));

    // A second rig starts with no overlay shown, so the check is about never showing it and not
    // about withdrawing it.
    DispatchRig off;
    off.host.window_flags.show_overlay = false;
    off.host.iconic = true;
    off.pass();
    EXPECT_FALSE(off.host.overlay_visible);
}

// A picture is drawn only for someone to see: a minimised window without the
// overlay draws none, and the hands still act.
TEST(WindowState, AMinimisedWindowWithoutTheOverlayDrawsNothing) {
    for (const bool logical : {false, true}) {
        DispatchRig rig;
        rig.host.window_flags.show_overlay = false;
        // Exactly one of the two minimised flags is set in each round, so each has to stop the
        // drawing by itself.
        rig.host.iconic = !logical;
        rig.host.logical_minimized_flag = logical;
        rig.passes(3, {right(pointing())});
        EXPECT_EQ(rig.host.renders, 0) << logical;
        EXPECT_EQ(rig.host.previews, 0) << logical;
        EXPECT_FALSE(rig.desktop.events().empty()) << "the pointer still moves";
        rig.host.window_flags.show_overlay = true;
        rig.pass({right(pointing())});
        EXPECT_EQ(rig.host.renders, 1) << "the overlay's picture";
    }
}

TEST(Preview, IsTheTrackpadRegionWidenedByTheMarginsAndClamped) {
    DispatchRig rig;
    rig.pass();
    EXPECT_EQ(rig.host.last_preview_size, cv::Size(320, 180));
    DisplayGeometry g = test_geometry();
    g.vis_margin_x = 200;
    g.vis_margin_top = 20;
    g.vis_margin_bottom = 300;
    rig.dispatcher.set_geometry(g);
    rig.pass();
    // The wide margins run past the picture at both sides and at the bottom, so the preview gets
    // the full 640 columns and ends at row 480. The top margin of 20 still fits, and the region
    // starts at row 34, which leaves 446 rows.
    EXPECT_EQ(rig.host.last_preview_size, cv::Size(640, 480 - 34));
}

// A dwell click that waits is drawn where the cursor rests: the view carries
// the resting place in display-frame pixels (where the fingertip points) and
// the wait's progress, until the click.
TEST(Preview, TheDwellRingIsWhereTheCursorRests) {
    DispatchRig rig;
    rig.cursor.dwell.set_settings({.on = true});
    for (int i = 0; i <= 10; ++i) rig.pass({{pointing().at(380 + 4 * i, 420).build(), "Right"}});
    const SeenHand rest{pointing().at(420, 420).build(), "Right"};
    ASSERT_GT(rest.lm[8].y, 54) << "inside the trackpad";
    rig.passes(5, {rest});
    ASSERT_TRUE(rig.host.dwell);
    EXPECT_NEAR(rig.host.dwell->centre.x, rest.lm[8].x + 0.5, 2.0);
    EXPECT_NEAR(rig.host.dwell->centre.y, rest.lm[8].y + 0.5, 2.0);
    const double early = rig.host.dwell->progress;
    rig.passes(10, {rest});
    ASSERT_TRUE(rig.host.dwell);
    EXPECT_GT(rig.host.dwell->progress, early);
    rig.passes(20, {rest});
    EXPECT_FALSE(rig.host.dwell) << "clicked: no ring until the cursor moves";
    EXPECT_EQ(rig.input(), (Lines{"button left down", "button left up"}));
}

TEST(Light, IsRatedTwiceASecondAndColoursTheSwatch) {
    DispatchRig rig;
    VisionPacket dark;
    dark.image = cv::Mat(480, 640, CV_8UC3, cv::Scalar::all(10));
    dark.raw_image = dark.image;
    dark.results = HandResults{};
    rig.pass_packet(dark);
    EXPECT_EQ(rig.dispatcher.light_score(), 0);
    EXPECT_EQ(rig.host.light_swatches, Lines{"#ff0000"});
    EXPECT_EQ(rig.vision_settings.get()->current_light_issues,
              (Lines{"Too Dark", "Poor Contrast"}));
    // The clock has moved 13/30, about 0.43 s, since the first rating. The 0.1 s added further
    // down and the next pass's own 1/30 s bring it to about 0.57 s, past the half second.
    for (int i = 0; i < 13; ++i) rig.pass();  // 13/30 s later: not yet
    EXPECT_EQ(rig.host.light_swatches.size(), 1u);
    // Half a second on, a well-lit sharp picture: the best rating, RGB (0, 100, 255).
    VisionPacket bright;
    bright.image = cv::Mat(480, 640, CV_8UC3);
    // Stripes four columns wide alternate between 40 and 200: the mean is a middling 120, while
    // the hard edges give contrast and sharpness.
    for (int x = 0; x < 640; ++x)
        bright.image.col(x).setTo(cv::Scalar::all((x / 4) % 2 ? 200 : 40));
    bright.raw_image = bright.image;
    bright.results = HandResults{};
    rig.clock.advance(0.1);
    rig.pass_packet(bright);
    EXPECT_EQ(rig.dispatcher.light_score(), 4);
    EXPECT_EQ(rig.host.light_swatches, (Lines{"#ff0000", "#0064ff"}));
    EXPECT_TRUE(rig.vision_settings.get()->current_light_issues.empty());
}

TEST(StatusLine, ReadsLikeTheWindowShowsIt) {
    EXPECT_EQ(status_line_text(true, std::nullopt, false, {}), "TRACKING: ON | GESTURE: None");
    EXPECT_EQ(status_line_text(false, "Pointer", false, {}), "TRACKING: OFF | GESTURE: N/A");
    EXPECT_EQ(status_line_text(true, "Pointer", true, {"ALT", "SHIFT"}),
              "TRACKING: ON | GESTURE: Pointer [SLEEP] | MOD: ALT + SHIFT");
    EXPECT_EQ(status_line_text(true, "Scroll", false, {"ALT", "CTRL", "SHIFT"}),
              "TRACKING: ON | GESTURE: Scroll | MOD: ALT + CTRL + SHIFT");
    // Stepping aside for the real mouse: the reason in the gesture's place,
    // unless tracking is off anyway.
    EXPECT_EQ(status_line_text(true, "Pointer", true, {}, "", "paused: mouse in use"),
              "PRACTICE | TRACKING: ON | paused: mouse in use [SLEEP]");
    EXPECT_EQ(status_line_text(false, "Pointer", false, {}, std::nullopt, "paused: mouse in use"),
              "TRACKING: OFF | GESTURE: N/A");
    // Practice: the last action while tracking is on; with it off, none.
    EXPECT_EQ(status_line_text(true, "Scroll", false, {}, "would press Ctrl+V"),
              "PRACTICE: would press Ctrl+V | TRACKING: ON | GESTURE: Scroll");
    EXPECT_EQ(status_line_text(false, "Scroll", false, {}, "would press Ctrl+V"),
              "PRACTICE | TRACKING: OFF | GESTURE: N/A");
}

TEST(Geometry, MatchesTheCommonScreens) {
    struct Row {
        int w, h;
        int disp_w, disp_h;
        TrackpadBox bbox;
    };
    const Row rows[] = {
        {1280, 720, 940, 529, {235, 79, 705, 344}},
        {1366, 768, 1003, 564, {250, 84, 753, 367}},
        {1920, 1080, 1409, 793, {352, 118, 1057, 516}},
        {1920, 1200, 1411, 882, {352, 132, 1059, 574}},
        {3840, 2160, 2821, 1587, {705, 238, 2116, 1032}},
    };
    for (const auto& r : rows) {
        const DisplayGeometry g = compute_display_geometry(r.w, r.h, 640, 480);
        EXPECT_EQ(g.disp_w, r.disp_w) << r.w;
        EXPECT_EQ(g.disp_h, r.disp_h) << r.w;
        EXPECT_EQ(g.bbox.x1, r.bbox.x1);
        EXPECT_EQ(g.bbox.y1, r.bbox.y1);
        EXPECT_EQ(g.bbox.x2, r.bbox.x2);
        EXPECT_EQ(g.bbox.y2, r.bbox.y2);
    }
    EXPECT_EQ(compute_display_geometry(1920, 1080, 640, 480).crop, (CropRect{0, 60, 640, 360}));
    EXPECT_EQ(compute_display_geometry(1366, 768, 1280, 720).crop, (CropRect{0, 0, 1280, 719}));
    // Margins that leave no trackpad fall back to the first-run ones.
    const DisplayGeometry bad = compute_display_geometry(1920, 1080, 640, 480, {0.7, 0.6, 0.5});
    EXPECT_EQ(bad.bbox.x1, 352);
    EXPECT_EQ(bad.bbox.y2, 516);
}

}  // namespace
}  // namespace kelmtor
