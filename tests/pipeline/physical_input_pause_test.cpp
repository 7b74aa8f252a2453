// Stepping aside for the real mouse and keyboard: while the user works with
// them the hands move no pointer and fire nothing; a second (as set) after
// the last real input they take over again.
#include "pipeline/physical_input_pause.h"

#include <gtest/gtest.h>

#include "support/dispatch_rig.h"
#include "support/poses.h"

namespace kelmtor {
namespace {

using namespace test;
using namespace test::poses;
using Lines = std::vector<std::string>;

SeenHand right(HandBuilder pose, double x = 420) {
    return {pose.at(x, 300).build(), "Right"};
}
SeenHand left(HandBuilder pose) {
    return {pose.left_hand().at(220, 300).build(), "Left"};
}

int cursor_moves(const DispatchRig& rig) {
    int n = 0;
    for (const auto& e : rig.desktop.events()) n += e.rfind("cursor", 0) == 0;
    return n;
}

// A pointing hand sweeps to and fro while the mouse is used (a move every
// 0.2 s for two seconds), then for another two seconds without it: the cursor
// stands still from the first real move until a second after the last, and
// follows the hand again after that; a V sign held through the pause pastes
// nothing.
TEST(PhysicalInputPause, TheHandsMoveNothingAndFireNothingWhileTheMouseIsUsed) {
    DispatchRig rig;
    rig.passes(5, {right(pointing())});
    ASSERT_EQ(cursor_moves(rig), 1);
    rig.clear();
    const auto sweep = [](int frame) { return 300.0 + 2 * (frame % 50); };
    for (int frame = 0; frame < 60; ++frame) {
        if (frame % 6 == 0) rig.physical.move_mouse();
        rig.pass({right(frame < 30 ? pointing() : v_sign(), sweep(frame))});
        EXPECT_EQ(rig.host.status_lines.back(), "TRACKING: ON | paused: mouse in use") << frame;
        EXPECT_EQ(rig.host.paused, "paused: mouse in use") << "for the overlay";
    }
    EXPECT_EQ(cursor_moves(rig), 0);
    EXPECT_EQ(rig.input(), Lines{}) << "the V sign held 30 frames pastes nothing";
    EXPECT_EQ(rig.dispatcher.last_route(), FrameDispatcher::Route::paused);
    // The last real move came at frame 54, 5 frames before the end: the pause
    // lasts about 24 frames more, then the hand points again.
    for (int frame = 0; frame < 60; ++frame) {
        rig.pass({right(pointing(), sweep(frame))});
        if (frame == 20) {
            EXPECT_TRUE(rig.dispatcher.physical_input_pause().paused());
            EXPECT_EQ(cursor_moves(rig), 0);
        }
        if (frame == 28) {
            EXPECT_FALSE(rig.dispatcher.physical_input_pause().paused());
            EXPECT_EQ(rig.host.status_lines.back(), "TRACKING: ON | GESTURE: Pointer");
        }
    }
    EXPECT_GT(cursor_moves(rig), 25) << "the cursor follows the hand again";
}

// Taking the mouse lets go at once (on the next tick, packet or not) of
// everything the hands hold: a drag's button, the other hand's modifier keys
// and an open window switch; nothing is held again while the pause lasts.
TEST(PhysicalInputPause, WhatTheHandsHoldIsLetGoWhenTheMouseIsTaken) {
    DispatchRig rig;
    rig.pass({left(alt_l()), right(pointing())});
    rig.actions.left_click_down();
    rig.actions.cycle_alt_tab();
    ASSERT_EQ(rig.dispatcher.active_modifiers(), ModifierSet{"ALT"});
    rig.physical.move_mouse();
    rig.empty_tick();
    EXPECT_FALSE(rig.actions.is_left_clicked());
    EXPECT_FALSE(rig.actions.is_alt_tabbing());
    EXPECT_TRUE(rig.dispatcher.active_modifiers().empty());
    rig.clear();
    rig.passes(10, {left(alt_l()), right(pointing())});
    EXPECT_EQ(rig.input(), Lines{}) << "the left hand's Alt stays up";
}

// Typing pauses as the mouse does, and says so; how long the hands wait
// after the last real input is a setting; switched off, the real devices
// change nothing; and what the devices did before the first look (before
// the program started) does not count.
TEST(PhysicalInputPause, KeysPauseTooForAsLongAsSetOrNotAtAll) {
    struct Case {
        bool enabled;
        double resume_seconds;
        int paused_frames;  // of 30 frames a second after the key press
    };
    for (const Case& c :
         {Case{true, 1.0, 30}, Case{true, 0.5, 15}, Case{true, 3.0, 90}, Case{false, 1.0, 0}}) {
        DispatchRig rig;
        rig.physical.press_key();  // before the first look
        rig.dispatcher.physical_input_pause().set_enabled(c.enabled);
        rig.dispatcher.physical_input_pause().set_resume_seconds(c.resume_seconds);
        rig.passes(3, {right(pointing())});
        ASSERT_FALSE(rig.dispatcher.physical_input_pause().paused());
        rig.physical.press_key();
        int paused = 0;
        for (int frame = 0; frame < 120; ++frame) {
            rig.pass({right(pointing())});
            if (rig.dispatcher.physical_input_pause().paused()) {
                ++paused;
                EXPECT_EQ(rig.host.status_lines.back(), "TRACKING: ON | paused: keyboard in use");
            }
        }
        EXPECT_NEAR(paused, c.paused_frames, 1) << c.resume_seconds << " s, on " << c.enabled;
    }
}

TEST(PhysicalInputPause, WithoutASourceNothingPauses) {
    FakeClock clock;
    PhysicalInputPause pause(nullptr, clock);
    EXPECT_FALSE(pause.update());
    EXPECT_EQ(pause.status(), std::nullopt);
}

}  // namespace
}  // namespace kelmtor
