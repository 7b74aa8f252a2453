// The focus toggle pose: bring the window back, or switch solid and click-through.
#include <gtest/gtest.h>

#include <algorithm>

#include "support/dispatch_rig.h"
#include "support/poses.h"

namespace kelmtor {
namespace {

using namespace test;
using namespace test::poses;
using Lines = std::vector<std::string>;

const SeenHand kFocus{focus_toggle().at(450, 300).build(), "Right"};
const SeenHand kRelaxed{relaxed().at(450, 300).build(), "Right"};

SeenHand right_hand(HandBuilder pose) {
    return {pose.at(450, 300).build(), "Right"};
}

TEST(FocusToggle, NineteenPassesTwiceDoNothing) {
    DispatchRig rig;
    rig.passes(19, {kFocus});
    rig.pass({kRelaxed});
    rig.passes(19, {kFocus});
    EXPECT_EQ(rig.host.calls, Lines{});
    EXPECT_EQ(rig.messages(), Lines{});
}

TEST(FocusToggle, InFrontItTogglesOncePerHold) {
    DispatchRig rig;
    rig.host.foreground = rig.host.main;
    rig.passes(60, {kFocus});
    EXPECT_EQ(rig.host.calls, Lines{"toggle_transparency"});
    EXPECT_EQ(rig.messages(), Lines{"Kelmtor Click-Through"});
    rig.pass({kRelaxed});
    rig.passes(20, {kFocus});
    EXPECT_EQ(rig.messages(), (Lines{"Kelmtor Click-Through", "Kelmtor Solid"}));
}

// The window operations the gesture asked for (the overlay follows the window).
Lines window_calls(const DispatchRig& rig) {
    Lines out;
    for (const auto& c : rig.host.calls)
        if (c.find("overlay") == std::string::npos) out.push_back(c);
    return out;
}

TEST(FocusToggle, BehindOthersOrMinimisedItComesToTheFront) {
    for (bool iconic : {false, true}) {
        DispatchRig rig;
        rig.host.foreground = 7;  // another program
        rig.host.iconic = iconic;
        rig.passes(20, {kFocus});
        EXPECT_EQ(window_calls(rig), Lines{"bring_to_front"});
        EXPECT_EQ(rig.messages(), Lines{"Kelmtor Focused"});
        rig.pass({kRelaxed});
        rig.passes(20, {kFocus});
        EXPECT_EQ(window_calls(rig), (Lines{"bring_to_front", "toggle_transparency"}));
    }
}

// With the other hand holding Alt the skeleton toggles; with Ctrl, undo (Z
// alone: the Ctrl the other hand holds is down already and stays down); Alt wins.
TEST(FocusToggle, HeldModifiersTurnItIntoSkeletonOrUndo) {
    struct Row {
        HandBuilder left;
        Lines calls;
        Lines messages_end;
        Lines combos;
    };
    const Row rows[] = {
        {alt_l(), {"toggle_skeleton"}, {"Skeleton Toggled (ALT + Focus Toggle)"}, {}},
        {v_sign(), {}, {"Undo (Ctrl+Z)"}, {"combo z"}},
        {enter_ready(), {"toggle_skeleton"}, {"Skeleton Toggled (ALT + Focus Toggle)"}, {}},
    };
    for (const auto& row : rows) {
        DispatchRig rig;
        const SeenHand left{HandBuilder(row.left).left_hand().at(200, 300).build(), "Left"};
        rig.pass({left, kRelaxed});
        rig.clear();
        rig.passes(20, {left, kFocus});
        EXPECT_EQ(rig.host.calls, row.calls);
        EXPECT_EQ(rig.messages(), row.messages_end);
        Lines combos;
        for (const auto& e : rig.input())
            if (e.rfind("combo", 0) == 0) combos.push_back(e);
        EXPECT_EQ(combos, row.combos);
    }
}

// With the left hand pointing, the right hand is the modifier hand, and the
// focus pose is its Ctrl+Shift pose: those keys are its own and ask for no
// Undo. When the gesture fires they are let go and the window is fetched; they
// stay up while the pose lasts. The next pose of the hand holds keys again.
TEST(FocusToggle, TheModifierHandsOwnKeysAskForNoUndo) {
    DispatchRig rig;
    rig.host.foreground = 7;  // another program
    const SeenHand pointing_left{pointing().left_hand().at(200, 300).build(), "Left"};
    rig.passes(31, {pointing_left, kRelaxed});
    ASSERT_EQ(rig.dispatcher.pointer_routing().active_pointer_hand(), "Left");
    rig.clear();
    rig.pass({pointing_left, kFocus});
    EXPECT_EQ(rig.dispatcher.active_modifiers(), (ModifierSet{"CTRL", "SHIFT"}))
        << "the focus pose is the Ctrl+Shift pose";
    rig.passes(29, {pointing_left, kFocus});
    EXPECT_EQ(window_calls(rig), Lines{"bring_to_front"});
    const Lines messages = rig.messages();
    EXPECT_EQ(std::count(messages.begin(), messages.end(), "Kelmtor Focused"), 1);
    EXPECT_EQ(std::count(messages.begin(), messages.end(), "Undo (Ctrl+Z)"), 0);
    for (const auto& e : rig.input()) EXPECT_EQ(e.rfind("combo", 0), std::string::npos) << e;
    EXPECT_TRUE(rig.dispatcher.active_modifiers().empty());
    const Lines keys = rig.input();
    ASSERT_EQ(keys.size(), 4u);
    EXPECT_EQ(Lines(keys.begin() + 2, keys.end()), (Lines{"key ctrl up", "key shift up"}));

    rig.pass({pointing_left, right_hand(alt_l())});
    EXPECT_EQ(rig.dispatcher.active_modifiers(), ModifierSet{"ALT"});
}

// In two-hand mode only the right hand gives it, even when the left hand points.
TEST(FocusToggle, TwoHandModeListensToTheRightHandOnly) {
    DispatchRig rig;
    const SeenHand left_focus{focus_toggle().left_hand().at(200, 300).build(), "Left"};
    rig.passes(25, {left_focus, kRelaxed});
    EXPECT_EQ(rig.host.calls, Lines{});
    EXPECT_EQ(rig.dispatcher.focus_toggle().frames(), 0);
}

}  // namespace
}  // namespace kelmtor
