// The focus toggle pose: bring the window back, or switch solid and click-through.
#include <gtest/gtest.h>

#include "support/dispatch_rig.h"
#include "support/poses.h"

namespace kelmtor {
namespace {

using namespace test;
using namespace test::poses;
using Lines = std::vector<std::string>;

// Both right hands sit at the same spot, so going from one to the other changes the pose and not
// the position.
const SeenHand kFocus{focus_toggle().at(450, 300).build(), "Right"};
const SeenHand kRelaxed{relaxed().at(450, 300).build(), "Right"};

// The two holds add up to 38 passes, well over the 20 that fire the gesture in the tests below, so
// one relaxed pass must start the count again from zero.
TEST(FocusToggle, NineteenPassesTwiceDoNothing) {
    DispatchRig rig;
    rig.passes(19, {kFocus});
    rig.pass({kRelaxed});
    rig.passes(19, {kFocus});
    EXPECT_EQ(rig.host.calls, Lines{});
    EXPECT_EQ(rig.messages(), Lines{});
}

// Sixty passes are three times the 20 needed, yet give one toggle: a hold fires once and needs a
// release before the next. The messages pile up over the test, so the last check lists both.
TEST(FocusToggle, InFrontItTogglesOncePerHold) {
    DispatchRig rig;
    rig.host.foreground = rig.host.main;
    rig.passes(60, {kFocus});
    EXPECT_EQ(rig.host.calls, Lines{"toggle_transparency"});
    EXPECT_EQ(rig.messages(), Lines{"SorvaleNix Click-Through"});
    rig.pass({kRelaxed});
    rig.passes(20, {kFocus});
    EXPECT_EQ(rig.messages(), (Lines{"SorvaleNix Click-Through", "SorvaleNix Solid"}));
}

// The window operations the gesture asked for (the overlay follows the window).
Lines window_calls(const DispatchRig& rig) {
    Lines out;
    // Matches "overlay" anywhere in the call's text; the other calls keep their order.
    for (const auto& c : rig.host.calls)
        if (c.find("overlay") == std::string::npos) out.push_back(c);
    return out;
}

// The second hold toggles although the test never sets the foreground again, so the first hold
// must leave the window counted as in front.
TEST(FocusToggle, BehindOthersOrMinimisedItComesToTheFront) {
    for (bool iconic : {false, true}) {
        DispatchRig rig;
        rig.host.foreground = 7;  // another program
        rig.host.iconic = iconic;
        rig.passes(20, {kFocus});
        EXPECT_EQ(window_calls(rig), Lines{"bring_to_front"});
        EXPECT_EQ(rig.messages(), Lines{"SorvaleNix Focused"});
        rig.pass({kRelaxed});
        rig.passes(20, {kFocus});
        EXPECT_EQ(window_calls(rig), (Lines{"bring_to_front", "toggle_transparency"}));
    }
}

// With the other hand holding Alt the skeleton toggles; with Ctrl, undo; Alt wins.
TEST(FocusToggle, HeldModifiersTurnItIntoSkeletonOrUndo) {
    struct Row {
        HandBuilder left;
        Lines calls;
        Lines messages_end;
        Lines combos;
    };
    // The last row is the one where Alt wins: the skeleton toggles and the empty combos show that
    // no undo is sent as well.
    const Row rows[] = {
        {alt_l(), {"toggle_skeleton"}, {"Skeleton Toggled (ALT + Focus Toggle)"}, {}},
        {v_sign(), {}, {"Undo (Ctrl+Z)"}, {"combo ctrl z"}},
        {enter_ready(), {"toggle_skeleton"}, {"Skeleton Toggled (ALT + Focus Toggle)"}, {}},
    };
    for (const auto& row : rows) {
        DispatchRig rig;
        const SeenHand left{HandBuilder(row.left).left_hand().at(200, 300).build(), "Left"};
        // Lets the left hand's modifier take hold while the right hand is relaxed; clearing
        // afterwards leaves only what the focus hold itself causes.
        rig.pass({left, kRelaxed});
        rig.clear();
        rig.passes(20, {left, kFocus});
        EXPECT_EQ(rig.host.calls, row.calls);
        EXPECT_EQ(rig.messages(), row.messages_end);
        Lines combos;
        // rfind from position 0 is a prefix test, so input entries of other kinds don't affect the
        // comparison.
        for (const auto& e : rig.input())
            if (e.rfind("combo", 0) == 0) combos.push_back(e);
        EXPECT_EQ(combos, row.combos);
    }
}

// In two-hand mode only the right hand gives it, even when the left hand points.
TEST(FocusToggle, TwoHandModeListensToTheRightHandOnly) {
    DispatchRig rig;
    const SeenHand left_focus{focus_toggle().left_hand().at(200, 300).build(), "Left"};
    rig.passes(25, {left_focus, kRelaxed});
    EXPECT_EQ(rig.host.calls, Lines{});
    // Zero after 25 passes shows the left hand's pose isn't even counted, rather than counted and
    // held back.
    EXPECT_EQ(rig.dispatcher.focus_toggle().frames(), 0);
}

}  // namespace
}  // namespace kelmtor
