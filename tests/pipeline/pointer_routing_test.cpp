// Choosing the pointer hand, its shortcuts, the cursor freeze and the pose name.
#include <gtest/gtest.h>

#include "support/dispatch_rig.h"
#include "support/poses.h"

namespace kelmtor {
namespace {

using namespace test;
using namespace test::poses;
using Lines = std::vector<std::string>;

// Places hands on either side of the frame and checks which one drives the cursor, what its pose
// triggers and which name reaches the status line. The routing remembers the pointer side between
// passes and gives the other hand the modifiers; one-hand mode ignores sides. A shortcut pose
// freezes the cursor, fires after a hold and must then be away long enough before it can fire
// again. The tests compare counts of cursor events, messages and key combinations before and after
// the deciding passes.
SeenHand right(HandBuilder pose, double x = 420, double y = 300) {
    return {pose.at(x, y).build(), "Right"};
}
SeenHand left(HandBuilder pose, double x = 220, double y = 300) {
    return {pose.left_hand().at(x, y).build(), "Left"};
}

// Adds one for each desktop event that begins with "cursor". Callers compare two counts, or count
// after a clear, to tell whether the pointer moved.
int cursor_moves(const DispatchRig& rig) {
    int n = 0;
    for (const auto& e : rig.desktop.events()) n += e.rfind("cursor", 0) == 0;
    return n;
}

TEST(PointerRoles, TheRightHandPointsAndTheLeftHoldsModifiersAtStart) {
    DispatchRig rig;
    rig.pass({left(alt_l()), right(pointing())});
    EXPECT_EQ(rig.dispatcher.pointer_routing().active_pointer_hand(), "Right");
    EXPECT_EQ(rig.dispatcher.active_modifiers(), ModifierSet{"ALT"});
    ASSERT_TRUE(rig.dispatcher.pointer_routing().last_pointer_hand());
    // Landmark 8 is the index fingertip. The two hands stand at different places, so this one
    // point tells which of them was taken as the pointer.
    EXPECT_EQ((*rig.dispatcher.pointer_routing().last_pointer_hand())[8], right(pointing()).lm[8]);
    EXPECT_EQ(cursor_moves(rig), 1);
}

// The left hand takes over after pointing for 31 passes in a row; the right
// hand then holds the modifiers. Both pointing: the right hand keeps it.
TEST(PointerRoles, ThirtyOnePassesOfPointingTakeOver) {
    DispatchRig rig;
    rig.passes(30, {left(pointing()), right(relaxed())});
    EXPECT_EQ(rig.dispatcher.pointer_routing().active_pointer_hand(), "Right");
    // On the 31st pass the side changes and the right hand's Alt is already held, so the new roles
    // apply within the same pass.
    rig.pass({left(pointing()), right(alt_l())});
    EXPECT_EQ(rig.dispatcher.pointer_routing().active_pointer_hand(), "Left");
    EXPECT_EQ(rig.dispatcher.active_modifiers(), ModifierSet{"ALT"}) << "the right hand modifies";
    // A pass without hands resets the count, not the side.
    rig.pass({});
    EXPECT_EQ(rig.dispatcher.pointer_routing().left_pointer_hold_frames(), 0);
    EXPECT_EQ(rig.dispatcher.pointer_routing().active_pointer_hand(), "Left");

    DispatchRig both;
    // The same 31 passes would hand over if the right hand were not pointing as well.
    both.passes(31, {left(pointing()), right(pointing())});
    EXPECT_EQ(both.dispatcher.pointer_routing().active_pointer_hand(), "Right");
}

// With the right side still the pointer side, a lone left hand does not inherit the cursor. The
// pose name stays as it was, but Alt goes down.
TEST(PointerRoles, TheOtherSideAloneIsNoPointer) {
    DispatchRig rig;
    rig.pass({right(pointing())});
    const auto name = rig.dispatcher.current_gesture_name();
    const int moves = cursor_moves(rig);
    rig.passes(3, {left(alt_l(), 300, 280)});
    EXPECT_EQ(cursor_moves(rig), moves) << "no pointer hand: the cursor stays";
    EXPECT_EQ(rig.dispatcher.current_gesture_name(), name);
    EXPECT_EQ(rig.dispatcher.active_modifiers(), ModifierSet{"ALT"})
        << "the left hand still modifies";
}

// The left hand comes first in the list and is used although the pointer side starts as right. No
// hand is left over to modify, so no keys are held.
TEST(PointerRoles, OneHandModeTakesTheFirstHandWhateverItsSide) {
    DispatchRig rig;
    rig.host.window_flags.two_hand_mode = false;
    rig.pass({left(pointing()), right(pointing(), 450, 320)});
    ASSERT_TRUE(rig.dispatcher.pointer_routing().last_pointer_hand());
    EXPECT_EQ((*rig.dispatcher.pointer_routing().last_pointer_hand())[8], left(pointing()).lm[8]);
    EXPECT_TRUE(rig.dispatcher.active_modifiers().empty());
}

struct ShortcutCase {
    const char* name;
    HandBuilder pose;
    const char* message;
    const char* combo;
};

class Shortcuts : public ::testing::TestWithParam<ShortcutCase> {};

// Held for 40 passes: one shortcut at the 15th pass, the cursor still all along.
TEST_P(Shortcuts, FireOnceAtTheFifteenthPassWithTheCursorFrozen) {
    const auto& c = GetParam();
    DispatchRig rig;
    // A pointing pass first moves the cursor, so the later zero shows a freeze and not a pointer
    // that never started.
    rig.pass({right(pointing())});
    rig.clear();
    std::vector<int> fired_at;
    for (int i = 1; i <= 40; ++i) {
        // Messages pile up over the loop, so a longer list after a pass means that this pass
        // fired.
        const auto before = rig.messages().size();
        rig.pass({right(c.pose)});
        if (rig.messages().size() > before) fired_at.push_back(i);
    }
    // The exact list also rules out a repeat: the 25 passes after the shortcut must stay silent.
    EXPECT_EQ(fired_at, std::vector<int>{15});
    EXPECT_EQ(rig.messages().front(), c.message);
    Lines combos;
    for (const auto& e : rig.input())
        if (e.rfind("combo", 0) == 0) combos.push_back(e);
    // Other input is filtered out first, so this asks for one key combination and nothing about
    // the rest.
    EXPECT_EQ(combos, Lines{c.combo});
    EXPECT_EQ(cursor_moves(rig), 0);
    EXPECT_EQ(rig.host.glows.size(), 1u);
}

INSTANTIATE_TEST_SUITE_P(
    Poses, Shortcuts,
    ::testing::Values(ShortcutCase{"paste", v_sign(), "Paste (Ctrl+V)", "combo ctrl v"},
                      ShortcutCase{"copy", pinky_ring_v(), "Copy (Ctrl+C)", "combo ctrl c"},
                      ShortcutCase{"escape", pinky_only(), "Escape (Esc)", "combo esc"}),
    [](const auto& info) { return std::string(info.param.name); });

int pastes(const DispatchRig& rig) {
    int n = 0;
    for (const auto& m : rig.messages()) n += m == "Paste (Ctrl+V)";
    return n;
}

// The cooldown cannot explain the refusal: it stands at 15 after the paste, and 10 passes away
// plus 15 of the new hold are 25 ticks. What blocks the second paste is that the pose was not away
// long enough.
TEST(ShortcutRearm, AwayTenPassesIsNotEnoughSixteenIs) {
    DispatchRig rig;
    rig.passes(15, {right(v_sign())});
    ASSERT_EQ(pastes(rig), 1);
    rig.passes(10, {right(pointing())});
    rig.passes(15, {right(v_sign())});
    EXPECT_EQ(pastes(rig), 1) << "not re-armed";
    rig.passes(16, {right(pointing())});
    // Fourteen passes stop just short of the hold, so the next single pass shows that counting
    // started afresh after the absence.
    rig.passes(14, {right(v_sign())});
    EXPECT_EQ(pastes(rig), 1);
    rig.pass({right(v_sign())});
    EXPECT_EQ(pastes(rig), 2) << "the 15th pass of the new hold";
}

TEST(ShortcutRearm, TheCooldownRunsOnTicks) {
    DispatchRig rig;
    rig.passes(15, {right(v_sign())});
    EXPECT_EQ(rig.dispatcher.pointer_routing().shortcuts().hold(GestureId::paste).cooldown, 15);
    // Ticks without a packet count too: five of them take the cooldown from 15 to 10.
    for (int i = 0; i < 5; ++i) rig.empty_tick();
    EXPECT_EQ(rig.dispatcher.pointer_routing().shortcuts().hold(GestureId::paste).cooldown, 10);
}

// Every pose that freezes the cursor, with the name the status line gives it.
struct FreezeCase {
    const char* name;
    HandBuilder pose;
    const char* gesture_name;
};

class FrozenPoses : public ::testing::TestWithParam<FreezeCase> {};

TEST_P(FrozenPoses, HoldTheCursorStillAndNameThePose) {
    const auto& c = GetParam();
    DispatchRig rig;
    rig.host.window_flags.two_hand_mode = false;
    rig.pass({right(pointing())});
    const int moves = cursor_moves(rig);
    // The hand is moved as well as changed, from (420, 300) to (380, 280), so a cursor that still
    // followed it would add a move.
    rig.pass({right(c.pose, 380, 280)});
    EXPECT_EQ(cursor_moves(rig), moves);
    EXPECT_EQ(rig.dispatcher.current_gesture_name(), std::string(c.gesture_name));
    EXPECT_EQ(rig.host.status_lines.back(),
              std::string("TRACKING: ON | GESTURE: ") + c.gesture_name);
}

// Each row's name is the one shown when several poses could match, so a change in the order of
// recognition shows up here.
INSTANTIATE_TEST_SUITE_P(
    Poses, FrozenPoses,
    ::testing::Values(FreezeCase{"open_palm", open_palm(), "Open Palm"},
                      FreezeCase{"focus_toggle", focus_toggle(), "Focus Toggle"},
                      // The salute is an open palm too, and named as one.
                      FreezeCase{"vulcan", vulcan(), "Open Palm"},
                      FreezeCase{"play_pause", play_pause(), "Play/Pause"},
                      FreezeCase{"v_sign", v_sign(), "V-Sign (Paste)"},
                      FreezeCase{"pinky_ring_v", pinky_ring_v(), "Pinky-Ring V (Copy)"},
                      FreezeCase{"pinky_only", pinky_only(), "Pinky Only (Esc)"},
                      FreezeCase{"spider_man", spider_man(), "Spider-Man (Alt-Tab)"},
                      FreezeCase{"horns", horns(), "Horn"},
                      FreezeCase{"shaka_scrolls", shaka(), "Scroll"}),
    [](const auto& info) { return std::string(info.param.name); });

// Five passes with the same pose write one status line, because the line is refreshed when the
// name changes and not on each pass.
TEST(GestureNames, PointerMovesTheCursorAndTheSameNameRefreshesOnce) {
    DispatchRig rig;
    rig.passes(5, {right(pointing())});
    EXPECT_EQ(rig.dispatcher.current_gesture_name(), std::string("Pointer"));
    EXPECT_EQ(rig.host.status_lines, Lines{"TRACKING: ON | GESTURE: Pointer"});
}

// Seven open passes arm the pinch. The next pass shows a plain pointing hand, yet the readiness
// still running takes precedence over the pose's own name.
TEST(GestureNames, TheThreeFingerStatesNameTheFrame) {
    DispatchRig rig;
    rig.host.window_flags.two_hand_mode = false;
    rig.passes(7, {right(three_finger_open())});
    rig.pass({right(pointing())});
    EXPECT_EQ(rig.dispatcher.current_gesture_name(), std::string("3FP Ready"));
}

// The state machine's click suppression reaches the cursor: after a Spider-Man
// switch a thumb touch does not click at once.
TEST(GestureStateMachineBridge, ItsSuppressionReachesTheCursor) {
    DispatchRig rig;
    rig.pass({right(pointing())});
    rig.pass({right(spider_man())});
    const auto* sm = rig.dispatcher.pointer_routing().gesture_state_machine();
    // The state machine is reached through a pointer, so the test stops here if there is none
    // instead of reading through it.
    ASSERT_NE(sm, nullptr);
    // Compares the two counters instead of expecting a fixed number, so the length of the
    // suppression can change without touching this test.
    EXPECT_EQ(rig.cursor.clicks.click_suppress_frames, sm->click_suppress_frames);
}

}  // namespace
}  // namespace kelmtor
