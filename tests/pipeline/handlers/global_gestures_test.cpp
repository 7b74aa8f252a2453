// The gestures that act in every mode: three-finger pinch, Vulcan salute and
// play/pause, as pass sequences through the dispatcher.
#include <gtest/gtest.h>

#include "support/dispatch_rig.h"
#include "support/poses.h"

namespace kelmtor {
namespace {

using namespace test;
using namespace test::poses;
using Lines = std::vector<std::string>;

// Feeds sequences of hand poses through the dispatcher and counts in passes how long each global
// gesture needs before it acts. A pinch needs an open pose first and then spends that readiness, a
// salute must be held, and play/pause fires on a hold and repeats after a cooldown. Most tests
// build a fresh rig, play a lead-in, clear the recorded output and then check what the deciding
// pass did to the desktop, host and messages. The cases sit on both sides of each limit, so
// changing a threshold by one pass breaks a named case.
const SeenHand kOpen3{three_finger_open().build(), "Right"};
const SeenHand kPinch{fist().build(), "Right"};
const SeenHand kSalute{vulcan().build(), "Right"};
const SeenHand kPlay{play_pause().build(), "Right"};
const SeenHand kRelaxed{relaxed().build(), "Right"};

struct PinchCase {
    const char* name;
    int open_passes;
    int gap_passes;  // passes with neither pose between the open pose and the pinch
    bool minimised;
};

class ThreeFingerPinch : public ::testing::TestWithParam<PinchCase> {};

// Whether the pinch acts depends on what came before it: enough open passes to arm it, then few
// enough passes of another pose. Readiness ends at zero in every row, whether it was used, ran out
// or was never reached.
TEST_P(ThreeFingerPinch, MinimisesOnlyWithinTheReadyWindow) {
    const auto& c = GetParam();
    DispatchRig rig;
    rig.passes(c.open_passes, {kOpen3});
    rig.passes(c.gap_passes, {kRelaxed});
    // Drops what the lead-in recorded, so the message and glow checks below see only the pinch
    // pass.
    rig.clear();
    rig.pass({kPinch});
    EXPECT_EQ(rig.desktop.minimized(7), c.minimised);
    // The cooldown reads the full 40 straight after the pinch, so the pass that starts it does not
    // also count it down.
    EXPECT_EQ(rig.dispatcher.global_gestures().minimize_cooldown(), c.minimised ? 40 : 0);
    EXPECT_EQ(rig.dispatcher.global_gestures().three_finger_ready_frames(), 0);
    if (c.minimised) {
        EXPECT_EQ(rig.messages(), Lines{"Active Window Minimized (Three Finger Pinch)"});
        ASSERT_EQ(rig.host.glows.size(), 1u);
        EXPECT_EQ(rig.host.glows[0].type, "on");
        EXPECT_EQ(rig.host.glows[0].duration, 0.5);
        EXPECT_EQ(rig.host.app_start_time, rig.clock.wall_seconds());
    } else {
        EXPECT_EQ(rig.messages(), Lines{});
    }
}

// The rows pair up around two limits: six open passes against seven, and a gap of 19 against 20.
// With seven open and 19 relaxed passes the pinch comes on pass 27 and still works; one more
// relaxed pass and the readiness is gone.
INSTANTIATE_TEST_SUITE_P(Passes, ThreeFingerPinch,
                         ::testing::Values(PinchCase{"six_open_passes_are_not_ready", 6, 0, false},
                                           PinchCase{"seven_open_passes_arm_it", 7, 0, true},
                                           PinchCase{"ready_for_nineteen_more_passes", 7, 19, true},
                                           PinchCase{"twenty_passes_use_the_window_up", 7, 20,
                                                     false}),
                         [](const auto& info) { return std::string(info.param.name); });

// Twenty passes without hands use up the window just as twenty relaxed ones do, so hiding the hand
// does not preserve readiness.
TEST(ThreeFingerPinchRules, NoHandsPassesRunTheReadyWindowDownToo) {
    DispatchRig rig;
    rig.passes(7, {kOpen3});
    rig.passes(20, {});
    rig.pass({kPinch});
    EXPECT_FALSE(rig.desktop.minimized(7));
}

TEST(ThreeFingerPinchRules, APinchInTheCooldownUsesUpTheReadyWindow) {
    DispatchRig rig;
    rig.passes(7, {kOpen3});
    rig.pass({kPinch});
    ASSERT_TRUE(rig.desktop.minimized(7));
    // A second window takes the foreground because window 7 is already minimised and could not
    // show whether the later pinches acted.
    rig.desktop.add_window(8, "Other");
    rig.desktop.set_foreground(8);
    rig.passes(7, {kOpen3});  // 7 more ticks: the cooldown is at 33
    rig.pass({kPinch});
    EXPECT_FALSE(rig.desktop.minimized(8));
    // The refused pinch still spends the readiness, so holding the fist until the cooldown ends
    // would not minimise anything; the hand has to open again.
    EXPECT_EQ(rig.dispatcher.global_gestures().three_finger_ready_frames(), 0);
    // The cooldown runs on ticks: 40 of them, with or without packets.
    for (int i = 0; i < 40; ++i) rig.empty_tick();
    // A full seven passes are needed here because the earlier readiness was spent by the refused
    // pinch.
    rig.passes(7, {kOpen3});
    rig.pass({kPinch});
    EXPECT_TRUE(rig.desktop.minimized(8));
}

// With Alt held by the left hand the pinch closes the window; with Shift it
// shows the desktop; with both, Alt wins.
TEST(ThreeFingerPinchRules, HeldModifiersChooseTheAction) {
    struct Row {
        HandBuilder left;
        const char* message;
        // Matched as the start of an input line, so a row need not spell out whatever follows it.
        const char* event;
    };
    const Row rows[] = {
        {alt_l(), "Active Window Closed (ALT + Three Finger Pinch)", "close 7"},
        {shaka(), "Desktop Toggled (SHIFT + Three Finger Pinch)", "key d down"},
        {spider_man(), "Active Window Closed (ALT + Three Finger Pinch)", "close 7"},  // Alt+Shift
    };
    for (const auto& row : rows) {
        DispatchRig rig;
        // The row is const, so the left-hand pose is built from a copy of its builder.
        const SeenHand left{HandBuilder(row.left).left_hand().at(200, 300).build(), "Left"};
        const SeenHand right_open{three_finger_open().at(450, 300).build(), "Right"};
        const SeenHand right_pinch{fist().at(450, 300).build(), "Right"};
        // The left pose is held during arming too, so its modifier is already down when the pinch
        // comes.
        rig.passes(7, {left, right_open});
        rig.clear();
        rig.pass({left, right_pinch});
        const auto messages = rig.messages();
        // Searches the list instead of comparing all of it, since only the row's own action
        // matters here.
        EXPECT_NE(std::find(messages.begin(), messages.end(), row.message), messages.end())
            << row.message;
        const auto input = rig.input();
        EXPECT_NE(std::find_if(input.begin(), input.end(),
                               [&](const std::string& e) { return e.find(row.event) == 0; }),
                  input.end())
            << row.event;
    }
}

TEST(VulcanSalute, PausesOnceAtTheTenthPassAndKeepsThePulseAlive) {
    DispatchRig rig;
    rig.passes(9, {kSalute});
    EXPECT_TRUE(rig.host.window_flags.track_flag);
    rig.pass({kSalute});
    EXPECT_FALSE(rig.host.window_flags.track_flag);
    EXPECT_EQ(rig.messages(), Lines{"Tracking Paused (Vulcan Salute)"});
    ASSERT_EQ(rig.host.glows.size(), 1u);
    EXPECT_EQ(rig.host.glows[0].type, "pulsating_off");
    EXPECT_EQ(rig.host.glows[0].duration, 0.75);
    // Resuming takes just two passes of a fresh salute, so these 30 would switch tracking back on
    // if a held salute could fire again.
    rig.passes(30, {kSalute});
    EXPECT_FALSE(rig.host.window_flags.track_flag) << "one toggle per hold";
    EXPECT_EQ(rig.host.glows.size(), 31u) << "each later pass restarts the pulse";
    // The pulse's start time equals the current time, which shows that the last pass restarted it.
    EXPECT_EQ(rig.dispatcher.glow().start_time, rig.clock.wall_seconds());
    EXPECT_EQ(rig.host.status_lines.back(), "TRACKING: OFF | GESTURE: N/A");
}

// Resuming is quicker than pausing: two passes instead of ten. The first pass alone must leave
// tracking off.
TEST(VulcanSalute, ResumesAfterTwoPassesOnceTheSaluteWasAway) {
    DispatchRig rig;
    rig.host.window_flags.track_flag = false;
    rig.pass({kSalute});
    EXPECT_FALSE(rig.host.window_flags.track_flag);
    rig.pass({kSalute});
    EXPECT_TRUE(rig.host.window_flags.track_flag);
    EXPECT_EQ(rig.messages(), Lines{"Tracking Resumed (Vulcan Salute)"});
    EXPECT_EQ(rig.host.glows.back().type, "pulsating_on");
}

// Once fired, the salute fires again only after it was away for more than 15
// passes or more than 0.4 s; then ten passes of it pause tracking again.
struct RearmCase {
    const char* name;
    int away_passes;
    double seconds_apart;  // between the passes while it is away
    bool rearmed;
};

class VulcanRearm : public ::testing::TestWithParam<RearmCase> {};

// Two salute passes resume tracking and use up the salute, then the absence is played, then ten
// more passes try to pause. Tracking therefore ends off exactly when the absence re-armed it.
TEST_P(VulcanRearm, AfterSixteenPassesOrMoreThanFourTenthsOfASecond) {
    const auto& c = GetParam();
    DispatchRig rig;
    rig.host.window_flags.track_flag = false;
    rig.passes(2, {kSalute});
    ASSERT_TRUE(rig.host.window_flags.track_flag);
    for (int i = 0; i < c.away_passes; ++i) {
        // The clock is moved by hand because each row sets its own spacing between passes.
        rig.clock.advance(c.seconds_apart);
        rig.queue.put_replacing(DispatchRig::packet({kRelaxed}));
        rig.dispatcher.tick();
    }
    rig.passes(10, {kSalute});
    EXPECT_EQ(rig.host.window_flags.track_flag, !c.rearmed);
}

// The time runs from the first pass without the salute. Two passes 0.25 s apart span only 0.25 s,
// while three span 0.5 s and exceed 0.4 s. Sixteen passes 0.01 s apart are far too short in time
// but re-arm by count.
INSTANTIATE_TEST_SUITE_P(
    Absences, VulcanRearm,
    ::testing::Values(RearmCase{"ten_passes_of_a_frame", 10, 1.0 / 30, false},
                      RearmCase{"fifteen_quick_passes", 15, 0.01, false},
                      RearmCase{"sixteen_quick_passes", 16, 0.01, true},
                      RearmCase{"two_passes_a_quarter_second_apart", 2, 0.25, false},
                      RearmCase{"three_passes_a_quarter_second_apart", 3, 0.25, true}),
    [](const auto& info) { return std::string(info.param.name); });

// One relaxed pass takes the hold from 9 to 7 instead of clearing it. Two more salutes bring it to
// 9, and the third reaches 10 and pauses.
TEST(VulcanSalute, AShortGapCostsTwoPassesOfProgress) {
    DispatchRig rig;
    rig.passes(9, {kSalute});
    rig.pass({kRelaxed});
    EXPECT_EQ(rig.dispatcher.global_gestures().vulcan_hold_frames(), 7);
    rig.passes(2, {kSalute});
    EXPECT_TRUE(rig.host.window_flags.track_flag);
    rig.pass({kSalute});
    EXPECT_FALSE(rig.host.window_flags.track_flag);
}

// After firing at pass 5 the cooldown stands at 29 and reaches zero at pass 34; five new passes of
// holding then fire at 39.
TEST(PlayPause, FiresAtTheFifthPassThenEveryThirtyFour) {
    DispatchRig rig;
    std::vector<int> fired_at;
    for (int i = 1; i <= 40; ++i) {
        rig.clear();
        rig.pass({kPlay});
        if (!rig.messages().empty()) {
            EXPECT_EQ(rig.messages(), Lines{"Media Play/Pause (3-Finger)"});
            fired_at.push_back(i);
        }
    }
    EXPECT_EQ(fired_at, (std::vector<int>{5, 39}));
}

TEST(PlayPause, ALeftHandOrAResultWithoutSidesNeverFires) {
    // The null label stands for a result without sides. The cast gives both list entries the same
    // type, which the braced loop range needs.
    for (const char* label : {"Left", static_cast<const char*>(nullptr)}) {
        DispatchRig rig;
        rig.passes(10, {{play_pause().build(), label}});
        EXPECT_EQ(rig.messages(), Lines{});
        EXPECT_EQ(rig.input(), Lines{});
    }
}

// Unlike the pinch cooldown, which runs on ticks, this one stays at 29 through ten passes without
// hands and ten ticks without packets.
TEST(PlayPause, TheCooldownCountsHandPassesOnly) {
    DispatchRig rig;
    rig.passes(5, {kPlay});
    ASSERT_EQ(rig.dispatcher.global_gestures().play_pause_cooldown(), 29);
    rig.passes(10, {});
    for (int i = 0; i < 10; ++i) rig.empty_tick();
    EXPECT_EQ(rig.dispatcher.global_gestures().play_pause_cooldown(), 29);
    EXPECT_EQ(rig.dispatcher.global_gestures().play_pause_hold_frames(), 0);
}

// In training mode and with tracking off the global gestures still run; in
// training mode they act on nothing but still glow and speak.
TEST(GlobalGesturesModes, TrainingModeSendsNothingButStillCountsDown) {
    DispatchRig rig;
    rig.host.window_flags.training_mode = true;
    rig.passes(7, {kOpen3});
    rig.pass({kPinch});
    EXPECT_FALSE(rig.desktop.minimized(7));
    EXPECT_EQ(rig.dispatcher.global_gestures().minimize_cooldown(), 40);
    // Looks for the half-second duration because pose names glow in training mode as well, so the
    // pinch's glow has no fixed place in the list.
    EXPECT_TRUE(std::any_of(rig.host.glows.begin(), rig.host.glows.end(), [](const GlowRequest& g) {
        return g.duration == 0.5;
    })) << "the pinch's glow among the names'";
    EXPECT_EQ(rig.host.app_start_time, rig.clock.wall_seconds());
    rig.clear();
    rig.passes(5, {kPlay});
    EXPECT_EQ(rig.messages(), Lines{"Media Play/Pause (3-Finger)"});
    EXPECT_EQ(rig.input(), Lines{});
    EXPECT_EQ(rig.dispatcher.global_gestures().play_pause_cooldown(), 29);
}

// Unlike training mode, tracking being off does not hold the actions back: the window is minimised
// and the media key is really pressed and released.
TEST(GlobalGesturesModes, TrackingOffStillMinimisesAndPlays) {
    DispatchRig rig;
    rig.host.window_flags.track_flag = false;
    rig.passes(7, {kOpen3});
    rig.pass({kPinch});
    EXPECT_TRUE(rig.desktop.minimized(7));
    rig.clear();
    rig.passes(5, {kPlay});
    EXPECT_EQ(rig.input(), (Lines{"key playpause down", "key playpause up"}));
}

}  // namespace
}  // namespace kelmtor
