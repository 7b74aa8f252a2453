// Modifier keys held by the other hand's pose in two-hand mode.
#include <gtest/gtest.h>

#include "support/dispatch_rig.h"
#include "support/poses.h"

namespace kelmtor {
namespace {

using namespace test;
using namespace test::poses;
using Lines = std::vector<std::string>;

// Shows a left-hand pose beside a pointing right hand and checks which modifier keys go down, stay
// down and come up. The dispatcher compares the keys a pose asks for with those already held and
// sends only the difference, so the tests look at the active set, the raw key events and the
// messages together. Most tests first put keys down with one pass, clear the recorded output, and
// then check the change alone. Every way of ending a hold must leave the set empty, or a key would
// stay pressed for the user.
SeenHand left(HandBuilder pose) {
    return {pose.left_hand().at(200, 300).build(), "Left"};
}
// Stays on the right in each two-hand pass, so the left hand is the one that modifies.
const SeenHand kPointer{pointing().at(450, 300).build(), "Right"};

struct ModifierCase {
    const char* name;
    HandBuilder pose;
    ModifierSet held;
};

class ModifierPoses : public ::testing::TestWithParam<ModifierCase> {};

// Each pose holds exactly its keys: pressed once, held while the pose lasts,
// released when the hand goes.
TEST_P(ModifierPoses, HoldExactlyTheirKeysForAsLongAsThePoseLasts) {
    // Five identical passes come first, so a key that was sent again on each pass would show up as
    // extra key-down events.
    const auto& c = GetParam();
    DispatchRig rig;
    rig.passes(5, {left(c.pose), kPointer});
    EXPECT_EQ(rig.dispatcher.active_modifiers(), c.held);
    Lines downs;
    // The messages are compared as a list, so they must come in the order in which the set is
    // walked.
    for (const auto& name : c.held) downs.push_back(name + " Modifier Down");
    EXPECT_EQ(rig.messages(), downs);
    std::size_t key_downs = 0;
    // Counts only key-down events; whatever else the pointing hand causes is left out.
    for (const auto& e : rig.input())
        key_downs += e.rfind("key ", 0) == 0 && e.find(" down") != std::string::npos;
    EXPECT_EQ(key_downs, c.held.size()) << "held, not repeated";

    rig.clear();
    rig.pass({kPointer});  // the modifier hand leaves, the pointer hand stays
    EXPECT_TRUE(rig.dispatcher.active_modifiers().empty());
    Lines ups;
    // The suffix appears because the hand itself has gone. A hand that stays and changes its pose
    // gives the plain message without it.
    for (const auto& name : c.held) ups.push_back(name + " Modifier Up (Auto-Release)");
    EXPECT_EQ(rig.messages(), ups);
}

// The same poses mean other things on the pointer hand: a V sign there pastes, here it holds Ctrl.
INSTANTIATE_TEST_SUITE_P(
    Poses, ModifierPoses,
    ::testing::Values(ModifierCase{"alt", alt_l(), {"ALT"}},
                      ModifierCase{"shift", shaka(), {"SHIFT"}},
                      ModifierCase{"win", win(), {"WIN"}},
                      ModifierCase{"v_sign_is_ctrl", v_sign(), {"CTRL"}},
                      ModifierCase{"alt_ctrl", enter_ready(), {"ALT", "CTRL"}},
                      ModifierCase{"alt_shift", spider_man(), {"ALT", "SHIFT"}},
                      ModifierCase{"ctrl_shift", focus_toggle(), {"CTRL", "SHIFT"}},
                      ModifierCase{"alt_ctrl_shift", alt_ctrl_shift(), {"ALT", "CTRL", "SHIFT"}},
                      ModifierCase{"relaxed_holds_nothing", relaxed(), {}}),
    [](const auto& info) { return std::string(info.param.name); });

// Alt is in both poses, so it stays down without a release and a second press.
TEST(LeftHandModifiers, AddingCtrlToAltPressesOnlyCtrl) {
    DispatchRig rig;
    rig.pass({left(alt_l()), kPointer});
    rig.clear();
    rig.pass({left(enter_ready()), kPointer});
    EXPECT_EQ(rig.input(), Lines{"key ctrl down"});
    EXPECT_EQ(rig.messages(), Lines{"CTRL Modifier Down"});
    EXPECT_EQ(rig.host.status_lines.back(), "TRACKING: ON | GESTURE: Pointer | MOD: ALT + CTRL");
}

TEST(LeftHandModifiers, SwitchingReleasesBeforeItPresses) {
    DispatchRig rig;
    rig.pass({left(alt_l()), kPointer});
    rig.clear();
    rig.pass({left(v_sign()), kPointer});
    // The order matters: pressing Ctrl first would leave Alt and Ctrl down together for a moment,
    // which is a different combination.
    EXPECT_EQ(rig.input(), (Lines{"key alt up", "key ctrl down"}));
    EXPECT_EQ(rig.messages(), (Lines{"ALT Modifier Up", "CTRL Modifier Down"}));
}

// The left hand is still in view but asks for nothing, so all three keys come up with the plain
// messages and the status line loses its modifier part.
TEST(LeftHandModifiers, ThreeKeysLetGoWhenThePoseEnds) {
    DispatchRig rig;
    rig.pass({left(alt_ctrl_shift()), kPointer});
    rig.clear();
    rig.pass({left(relaxed()), kPointer});
    EXPECT_EQ(rig.input(), (Lines{"key alt up", "key ctrl up", "key shift up"}));
    EXPECT_EQ(rig.messages(), (Lines{"ALT Modifier Up", "CTRL Modifier Up", "SHIFT Modifier Up"}));
    EXPECT_EQ(rig.host.status_lines.back(), "TRACKING: ON | GESTURE: Pointer");
}

// Everything held is let go on a pass without hands, on every hand pass while
// tracking is off, and when the program asks (exit).
TEST(LeftHandModifiers, EveryWayOutReleasesTheKeys) {
    const std::function<void(DispatchRig&)> ways[] = {
        [](DispatchRig& rig) { rig.pass({}); },
        [](DispatchRig& rig) {
            rig.host.window_flags.track_flag = false;
            // The hand still shows the three-key pose, so the release comes from tracking being
            // off and not from a change of pose.
            rig.pass({left(alt_ctrl_shift()), kPointer});
        },
        [](DispatchRig& rig) { rig.dispatcher.release_all_modifiers(); },
    };
    for (const auto& way : ways) {
        DispatchRig rig;
        rig.pass({left(alt_ctrl_shift()), kPointer});
        // Stops the row here if the keys never went down, as an empty set afterwards would then
        // prove nothing.
        ASSERT_EQ(rig.dispatcher.active_modifiers().size(), 3u);
        rig.clear();
        way(rig);
        EXPECT_TRUE(rig.dispatcher.active_modifiers().empty());
        EXPECT_EQ(rig.input(), (Lines{"key alt up", "key ctrl up", "key shift up"}));
        EXPECT_FALSE(rig.dispatcher.holds_modifier("ALT"));
    }
}

// Nothing is held, so neither the pass without hands nor the direct call may send a key, a message
// or a status line.
TEST(LeftHandModifiers, ReleasingNothingSendsAndSaysNothing) {
    DispatchRig rig;
    rig.pass({});
    rig.dispatcher.release_all_modifiers();
    EXPECT_EQ(rig.input(), Lines{});
    EXPECT_EQ(rig.messages(), Lines{});
    EXPECT_EQ(rig.host.status_lines, Lines{});
}

// One-hand mode neither presses nor releases; training mode neither. The left
// hand shows the Win pose, which two-hand mode would hold in place of Alt.
TEST(LeftHandModifiers, OneHandAndTrainingModeLeaveTheKeysAlone) {
    DispatchRig rig;
    rig.pass({left(alt_l()), kPointer});
    rig.host.window_flags.two_hand_mode = false;
    rig.clear();
    rig.passes(3, {left(win()), kPointer});
    EXPECT_EQ(rig.dispatcher.active_modifiers(), ModifierSet{"ALT"});
    rig.host.window_flags.two_hand_mode = true;
    rig.host.window_flags.training_mode = true;
    rig.passes(3, {left(win()), kPointer});
    EXPECT_EQ(rig.dispatcher.active_modifiers(), ModifierSet{"ALT"});
    // The input was last cleared before the one-hand passes, so this covers both modes: no key
    // event may have been sent in either.
    for (const auto& e : rig.input()) EXPECT_NE(e.rfind("key ", 0), 0u) << e;
    rig.host.window_flags.training_mode = false;
    rig.pass({left(win()), kPointer});
    // Back in normal two-hand mode a single pass is enough to replace the held Alt by Win.
    EXPECT_EQ(rig.dispatcher.active_modifiers(), ModifierSet{"WIN"}) << "the pose holds Win";
}

}  // namespace
}  // namespace kelmtor
