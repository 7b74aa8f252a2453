// When a hand's poses may act: held steady for a moment, wholly in the
// picture, near enough to be the user's; and a thumb touch clicks only when
// made from pointing. Through the dispatcher, with the guards switched on.
#include <gtest/gtest.h>

#include "replay/frame_explainer.h"
#include "support/dispatch_rig.h"
#include "support/gesture_actions.h"
#include "support/poses.h"

namespace kelmtor {
namespace {

using namespace test;
using namespace test::poses;

// A rig whose guards are the first-run ones (0.25 s steady below one hand
// size a second, 6 % to 60 % of the frame's height, the whole hand in it,
// a touch within 0.5 s of pointing), or `settings`.
struct GuardedRig : DispatchRig {
    explicit GuardedRig(const HandGuardSettings& settings = {}) {
        dispatcher.set_hand_guard(settings);
    }
    int pastes() const {
        int n = 0;
        for (const auto& m : messages()) n += m == "Paste (Ctrl+V)";
        return n;
    }
    std::optional<std::string> held_back() const {
        return dispatcher.last_hands().empty() ? std::nullopt
                                               : dispatcher.last_hands().front().held_back;
    }
};

// A right hand of `size` (builder pixels: 100 is a hand size of 118 px, a
// quarter of the 480-pixel frame) with its wrist at (x, y).
SeenHand right_at(HandBuilder pose, double x, double y, double size = 100) {
    return {pose.size(size).at(x, y).build(), "Right"};
}

struct HeldCase {
    const char* name;
    double x, y, size;
    double step;  // pixels the hand moves to the right each pass
    HandGuardSettings settings;
    const char* held_back;  // the reason on the 40th pass; null: it acts
};

HandGuardSettings whole_hand_off() {
    HandGuardSettings s;
    s.whole_hand = false;
    return s;
}

class HeldPose : public ::testing::TestWithParam<HeldCase> {};

// The Paste pose shown for 40 passes (1.3 s): a steady hand in the picture
// pastes once; a moving, cut-off, distant or too near one never does, and
// the hand says why.
TEST_P(HeldPose, PastesOnlyFromASteadyHandInThePicture) {
    const auto& c = GetParam();
    GuardedRig rig(c.settings);
    for (int i = 0; i < 40; ++i) rig.pass({right_at(v_sign(), c.x + i * c.step, c.y, c.size)});
    if (!c.held_back) {
        EXPECT_EQ(rig.pastes(), 1) << ::testing::PrintToString(rig.messages());
        EXPECT_EQ(rig.held_back(), std::nullopt);
        return;
    }
    EXPECT_EQ(rig.pastes(), 0);
    ASSERT_TRUE(rig.held_back());
    EXPECT_EQ(*rig.held_back(), c.held_back);
    for (const auto& e : rig.input()) EXPECT_EQ(e.rfind("combo", 0), std::string::npos) << e;
}

INSTANTIATE_TEST_SUITE_P(
    Hands, HeldPose,
    ::testing::Values(
        HeldCase{"steady", 320, 440, 100, 0, {}, nullptr},
        HeldCase{"creeping", 200, 440, 100, 2, {}, nullptr},  // 0.5 hand sizes a second
        HeldCase{"moving", 100, 440, 100, 8, {}, "moving (2.0 hand sizes a second)"},
        HeldCase{"cut_off_at_the_top", 320, 200, 100, 0, {}, "partly outside the picture"},
        HeldCase{"cut_off_allowed", 320, 200, 100, 0, whole_hand_off(), nullptr},
        HeldCase{"far_away", 320, 400, 20, 0, {}, "far from the camera (23 px, under 29)"},
        HeldCase{"reaching_in", 320, 470, 260, 0, whole_hand_off(),
                 "reaching toward the camera (308 px, over 288)"},
        HeldCase{"guards_off", 100, 200, 100, 8, HandGuardSettings::off(), nullptr}),
    [](const auto& info) { return std::string(info.param.name); });

// A hand that comes in moving and then holds the pose still pastes once,
// counting its hold from when it came to rest; it says how fast it moved
// and, coming to rest, that it is not yet steady.
TEST(HandGuard, AHandThatComesToRestActsOnceSteady) {
    GuardedRig rig;
    for (int i = 0; i < 12; ++i) rig.pass({right_at(v_sign(), 100 + 15 * i, 440)});
    ASSERT_TRUE(rig.held_back());
    EXPECT_EQ(rig.held_back()->rfind("moving (", 0), 0u) << *rig.held_back();
    rig.pass({right_at(v_sign(), 265, 440)});
    EXPECT_EQ(rig.held_back(), "not yet steady for 0.25 s");
    int fired_at = 0;
    for (int i = 1; i <= 40 && !fired_at; ++i) {
        rig.pass({right_at(v_sign(), 265, 440)});
        if (rig.pastes()) fired_at = i;
    }
    // 0.25 s to be steady (8 passes), then the pose's own 15 passes.
    EXPECT_GE(fired_at, 20);
    EXPECT_LE(fired_at, 24);
    for (int i = 0; i < 40; ++i) rig.pass({right_at(v_sign(), 265, 440)});
    EXPECT_EQ(rig.pastes(), 1) << "held on, it pastes no more";
}

// The explanation names the reason beside the poses, and the rule that would
// have fired is marked with it.
TEST(HandGuard, TheExplanationSaysWhyAPoseDidNotAct) {
    GuardedRig rig;
    FrameExplainer explainer(rig.dispatcher, rig.cursor, rig.gr);
    rig.actions.set_rule_listener(
        [&](std::string_view gesture, const std::string& rule) { explainer.rule(gesture, rule); });
    std::vector<FrameExplanation> frames;
    for (int i = 0; i < 20; ++i) {
        explainer.before_tick();
        rig.pass({right_at(pinky_only(), 320, 120)});
        frames.push_back(explainer.explain(i, i / 30.0));
    }
    const FrameExplanation& last = frames.back();
    ASSERT_EQ(last.hands.size(), 1u);
    EXPECT_EQ(last.hands[0].held_back, "partly outside the picture");
    EXPECT_NEAR(last.hands[0].size, 118, 2);
    ASSERT_TRUE(last.hands[0].speed);
    EXPECT_LT(*last.hands[0].speed, 0.1);
    EXPECT_NE(
        explanation_text(last).find("Pinky Only (Esc) (held back: partly outside the picture)"),
        std::string::npos)
        << explanation_text(last);
    bool marked = false;
    for (const auto& f : frames)
        for (const auto& rule : f.fired)
            marked = marked || (rule.gesture == "escape" &&
                                rule.rule ==
                                    "Pinky Only (Esc) held 15 passes (held back: "
                                    "partly outside the picture)" &&
                                rule.lines.empty());
    EXPECT_FALSE(marked) << "a held-back hold counts nothing, so nothing fires";
    for (const auto& e : rig.input()) EXPECT_EQ(e.rfind("combo", 0), std::string::npos) << e;
}

// The modifier hand presses no key while it moves, and a key it holds stays
// down while it moves on with the pose.
TEST(HandGuard, AMovingModifierHandPressesNothingNewAndKeepsWhatItHolds) {
    const auto left_at = [](HandBuilder pose, double x) {
        return SeenHand{pose.size(100).left_hand().at(x, 440).build(), "Left"};
    };
    GuardedRig moving;
    for (int i = 0; i < 30; ++i)
        moving.pass({left_at(alt_l(), 60 + 8 * i), right_at(pointing(), 480, 440)});
    EXPECT_TRUE(moving.dispatcher.active_modifiers().empty());

    GuardedRig held;
    for (int i = 0; i < 15; ++i) held.pass({left_at(alt_l(), 150), right_at(pointing(), 480, 440)});
    ASSERT_EQ(held.dispatcher.active_modifiers(), ModifierSet{"ALT"});
    for (int i = 0; i < 15; ++i)
        held.pass({left_at(alt_l(), 150 + 8 * i), right_at(pointing(), 480, 440)});
    EXPECT_EQ(held.dispatcher.active_modifiers(), ModifierSet{"ALT"}) << "kept while it moves";
    held.pass({right_at(pointing(), 480, 440)});
    EXPECT_TRUE(held.dispatcher.active_modifiers().empty());
}

// A thumb touch clicks when the hand pointed just before it (the checklist's
// left click); the same touch reached from a fist or a V, as finger-spelling
// reaches it, clicks nothing, and the click's rule says why.
TEST(HandGuard, ATouchClicksOnlyWhenMadeFromPointing) {
    DeliberateGesture click;
    for (const auto& g : gestures())
        if (g.key == std::string("left_click")) click = g;
    ASSERT_TRUE(performed(click, replay_performance(click)));
    for (const auto& shape : {fist, v_sign}) {
        DeliberateGesture from = click;
        from.stretches[1].right = deliberate::right(shape);
        const ActedReplay r = replay_performance(from);
        EXPECT_FALSE(performed(from, r));
        bool told = false;
        for (const auto& a : r.actions) ADD_FAILURE() << a.gesture << " by " << a.rule;
        TempDir dir;
        std::ofstream(dir / "hands.json") << recorded(from).dump();
        ReplayOptions options;
        options.landmarks_file = (dir / "hands.json").string();
        options.frame_size = cv::Size(640, 360);
        options.explain = true;
        RecordingDesktop desktop;
        FootageReplay().run(options, desktop, {}, [&](const FrameExplanation& e) {
            for (const auto& f : e.fired)
                told = told || f.rule ==
                                   "Left Click (Hold) touched (held back: not made from "
                                   "pointing within 0.5 s)";
        });
        EXPECT_TRUE(told);
    }
}

}  // namespace
}  // namespace kelmtor
