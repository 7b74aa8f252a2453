// What the replay's explanation says about a frame: hands, roles, poses, state
// changes and the rule behind each action, through the whole dispatcher.
#include "replay/frame_explainer.h"

#include <gtest/gtest.h>

#include "support/dispatch_rig.h"
#include "support/poses.h"

namespace kelmtor {
namespace {

using namespace test;
using namespace test::poses;
using Lines = std::vector<std::string>;

// The rig with an explainer listening, as the replay wires one.
struct ExplainRig {
    ExplainRig() : explainer(rig.dispatcher, rig.cursor, rig.gr) {
        rig.actions.set_rule_listener([this](std::string_view gesture, const std::string& rule) {
            explainer.rule(gesture, rule);
        });
        rig.host.on_message = [this](const std::string& line) { explainer.line(line); };
    }
    FrameExplanation pass(const std::vector<SeenHand>& hands = {}) {
        explainer.before_tick();
        rig.pass(hands);
        ++frame;
        return explainer.explain(frame, frame / 30.0);
    }

    DispatchRig rig;
    FrameExplainer explainer;
    long frame = 0;
};

const FiredRule* fired(const FrameExplanation& e, const std::string& gesture) {
    for (const auto& f : e.fired) {
        if (f.gesture == gesture) return &f;
    }
    return nullptr;
}

bool has(const std::vector<std::string>& items, const std::string& item) {
    return std::find(items.begin(), items.end(), item) != items.end();
}

// Two-hand mode: the right hand holds the little finger up (Escape), the left
// the V sign (Ctrl). The frame names both hands' roles and poses, and each
// action comes under the rule that sent it: Ctrl under the modifier pose on
// the first frame, Escape under the held pose on the 15th; losing the hands
// lets Ctrl go under the pipeline's own rule.
TEST(FrameExplainer, NamesTheHandsAndTheRuleBehindEachAction) {
    ExplainRig r;
    const std::vector<SeenHand> hands{seen_left(v_sign()), seen_right(pinky_only())};
    const FrameExplanation first = r.pass(hands);
    EXPECT_EQ(first.route, "normal");
    ASSERT_EQ(first.hands.size(), 2u);
    EXPECT_EQ(first.hands[0].side, "Left");
    EXPECT_EQ(first.hands[0].roles, (Lines{"clicker", "modifier"}));
    ASSERT_FALSE(first.hands[0].poses.empty());
    EXPECT_EQ(first.hands[0].poses[0], "CTRL") << "the combination it holds comes first";
    EXPECT_TRUE(has(first.hands[0].poses, "V-Sign (Paste)"));
    EXPECT_EQ(first.hands[1].side, "Right");
    EXPECT_EQ(first.hands[1].roles, Lines{"pointer"});
    EXPECT_EQ(first.hands[1].poses, Lines{"Pinky Only (Esc)"});
    const FiredRule* ctrl = fired(first, "modifier_ctrl");
    ASSERT_NE(ctrl, nullptr);
    EXPECT_EQ(ctrl->rule, "the modifier hand shows CTRL");
    EXPECT_EQ(ctrl->lines, (Lines{"ACTION: Keyboard VK 0x11 (ctrl) DOWN", "CTRL Modifier Down"}));
    EXPECT_EQ(fired(first, "escape"), nullptr);

    for (int i = 2; i < 15; ++i) EXPECT_TRUE(r.pass(hands).fired.empty()) << "pass " << i;
    const FrameExplanation fifteenth = r.pass(hands);
    ASSERT_EQ(fifteenth.fired.size(), 1u);
    EXPECT_EQ(fifteenth.fired[0].gesture, "escape");
    EXPECT_EQ(fifteenth.fired[0].rule, "Pinky Only (Esc) held 15 passes");
    EXPECT_TRUE(has(fifteenth.fired[0].lines, "Escape (Esc)"));
    EXPECT_TRUE(has(fifteenth.fired[0].lines, "ACTION: Escape Triggered (Esc)"));

    const FrameExplanation lost = r.pass();
    EXPECT_EQ(lost.route, "no hands");
    EXPECT_TRUE(lost.hands.empty());
    ASSERT_EQ(lost.fired.size(), 1u);
    EXPECT_EQ(lost.fired[0].gesture, "");
    EXPECT_EQ(lost.fired[0].rule, "no hands in view: held input let go");
    EXPECT_TRUE(has(lost.fired[0].lines, "CTRL Modifier Up (Auto-Release)"));
    EXPECT_TRUE(r.pass().fired.empty()) << "a tidy-up that lets nothing go is no rule";
}

// A gesture switched off still fires by its rule, and the explanation says
// so; nothing follows it.
TEST(FrameExplainer, ASwitchedOffGestureFiresAndSendsNothing) {
    ExplainRig r;
    GestureBindings bindings;
    bindings.set_on(GestureId::escape, false);
    r.rig.dispatcher.set_bindings(bindings);
    for (int i = 1; i < 15; ++i) r.pass({seen_right(pinky_only())});
    const FrameExplanation fifteenth = r.pass({seen_right(pinky_only())});
    ASSERT_EQ(fifteenth.fired.size(), 1u);
    EXPECT_EQ(fifteenth.fired[0].gesture, "escape");
    EXPECT_EQ(fifteenth.fired[0].rule, "Pinky Only (Esc) held 15 passes (switched off)");
    EXPECT_TRUE(fifteenth.fired[0].lines.empty());
}

// The state machine and the cursor: the fields a frame changed, and only those.
TEST(FrameExplainer, ListsTheStatesAFrameChanged) {
    ExplainRig r;
    r.rig.host.window_flags.two_hand_mode = false;
    const auto change = [&](const FrameExplanation& e, const std::string& field) {
        for (const auto& c : e.changes) {
            if (c.field == field) return c.part + ": " + c.before + " -> " + c.after;
        }
        return std::string("unchanged");
    };
    // The thumb-only pose of a hand lying sideways: an arrow key on its third frame.
    for (int i = 0; i < 2; ++i) r.pass({seen_right(thumb_only().rotate(90))});
    const FrameExplanation dpad = r.pass({seen_right(thumb_only().rotate(90))});
    EXPECT_EQ(change(dpad, "dpad_held_frames"), "cursor: 2 -> 3");
    const FiredRule* arrow = fired(dpad, "dpad_up");
    ASSERT_NE(arrow, nullptr) << explanation_text(dpad);
    EXPECT_EQ(arrow->rule.rfind("DPad (", 0), 0u) << arrow->rule;
    EXPECT_NE(arrow->rule.find(") held 3 frames"), std::string::npos) << arrow->rule;

    r.pass({seen_right(relaxed())});
    const FrameExplanation ready = r.pass({seen_right(enter_ready())});
    EXPECT_EQ(change(ready, "enter_state"), "state machine: 0 -> 1");
    EXPECT_EQ(change(ready, "enter_timeout"), "state machine: 0 -> 30");
    EXPECT_EQ(change(ready, "space_cooldown"), "unchanged");
    EXPECT_EQ(change(ready, "dpad_held_frames"), "unchanged");
}

TEST(FrameExplainer, ReadsAsText) {
    FrameExplanation e;
    e.frame = 62;
    e.time = 2.48;
    e.route = "normal";
    e.hands = {{"Right", {"pointer"}, {"Pinky Only (Esc)"}}, {"Left", {}, {}}};
    e.changes = {{"state machine", "fist_counter", "1", "0"},
                 {"cursor", "dpad_held_frames", "1", "0"},
                 {"cursor", "filters", "none", "running"}};
    e.fired = {{"", "", {"APP: a line before any rule"}},
               {"escape", "Pinky Only (Esc) held 15 passes", {"ACTION: Esc", "APP: Escape (Esc)"}}};
    EXPECT_EQ(explanation_text(e),
              "frame 62 at 2.480 s: normal\n"
              "  Right hand, pointer: Pinky Only (Esc)\n"
              "  Left hand, no role: no pose\n"
              "  state machine: fist_counter 1 -> 0\n"
              "  cursor: dpad_held_frames 1 -> 0, filters none -> running\n"
              "  (no rule)\n"
              "    APP: a line before any rule\n"
              "  fired: Pinky Only (Esc) held 15 passes [escape]\n"
              "    ACTION: Esc\n"
              "    APP: Escape (Esc)\n");
}

}  // namespace
}  // namespace kelmtor
