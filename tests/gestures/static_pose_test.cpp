/*
 * Checks the recognizer's static poses against hands made by HandBuilder. The table-driven half
 * builds each row's hand three ways and compares the whole set from poses_of, so an extra pose
 * fails a row just as a missing one does. The boundary half starts from a built hand, overwrites
 * single landmarks or bends fingers to sit on or near a limit, and asks the recognizer's
 * predicates directly. Loosening a predicate can therefore break rows of other poses as well as
 * its own boundary test.
 */
#include <gtest/gtest.h>

#include <functional>

#include "gestures/gesture_recognizer.h"
#include "gestures/shown_poses.h"
#include "support/poses.h"

namespace kelmtor {
namespace {

using namespace test;
using namespace test::poses;
using Set = std::set<std::string>;

struct PoseCase {
    // Becomes the suffix of the test's name, so it has to be unique among the rows and hold only
    // letters, digits and underscores.
    const char* name;
    // A function rather than a finished hand: the test calls it afresh for each variant, so a turn
    // or a resize starts from the same hand.
    std::function<HandBuilder()> hand;
    // Spelled as poses_of returns them, either a catalogue name or one of its four extra names; an
    // empty set means that no pose may hold.
    Set expected;  // exactly what the hand shows
};

class StaticPoses : public ::testing::TestWithParam<PoseCase> {};

// Each pose holds on its own hand, at several sizes and turned a little, and no
// other pose holds that is not listed.
TEST_P(StaticPoses, HoldExactlyTheListedPoses) {
    const auto& c = GetParam();
    EXPECT_EQ(poses_of(c.hand().build()), c.expected);
    // The hanging_spider_man row is already turned by 180 degrees, so its expected set needs this
    // turn to add to that one.
    EXPECT_EQ(poses_of(c.hand().rotate(12).build()), c.expected) << "turned 12 degrees";
    EXPECT_EQ(poses_of(c.hand().size(170).at(300, 320).build()), c.expected) << "larger";
}

// Poses may overlap, and the rows record it: a fist also shows 3FP Pinch, and win also shows
// Play/Pause. The play_pause row is the win hand with its thumb tip moved, which leaves Play/Pause
// alone.
INSTANTIATE_TEST_SUITE_P(
    Hands, StaticPoses,
    ::testing::Values(
        PoseCase{"open_palm", open_palm, {"Open Palm", "open_palm_spread", "thumb_extended"}},
        PoseCase{"fingers_together",
                 [] { return open_palm().splay(I, 0).splay(M, 0).splay(R, 0).splay(P, 0); },
                 {"Open Palm", "thumb_extended"}},
        PoseCase{"fist", fist, {"Fist", "thumb_closed", "3FP Pinch"}},
        PoseCase{"v_sign", v_sign, {"V-Sign (Paste)", "CTRL"}},
        PoseCase{"pointer", pointer, {"Pointer", "thumb_closed", "Left Click (Hold)"}},
        PoseCase{
            "spider_man", spider_man, {"Spider-Man (Alt-Tab Menu)", "ALT+SHIFT", "thumb_extended"}},
        PoseCase{"horns", horns, {"Horns (Quick Alt-Tab)", "thumb_closed"}},
        PoseCase{"hanging_spider_man",
                 [] { return spider_man().rotate(180); },
                 {"spider_man_upside_down", "ALT+SHIFT", "thumb_extended"}},
        PoseCase{"shaka", shaka, {"Shift (Scroll Mode)", "SHIFT", "thumb_extended"}},
        PoseCase{"pinky_only", pinky_only, {"Pinky Only (Esc)", "thumb_closed"}},
        PoseCase{"pinky_ring_v", pinky_ring_v, {"Pinky-Ring V (Copy)", "thumb_closed"}},
        PoseCase{"enter_ready", enter_ready, {"Enter (Ready)", "ALT+CTRL", "thumb_extended"}},
        PoseCase{
            "thumb_only", thumb_only, {"Enter (Curled)", "DPad (LEFT)", "Fist", "thumb_extended"}},
        PoseCase{
            "three_finger_open", three_finger_open, {"3FP Ready", "ALT+CTRL", "thumb_extended"}},
        PoseCase{"alt_l", alt_l, {"ALT", "thumb_extended"}},
        PoseCase{"win", win, {"WIN", "Play/Pause"}},
        PoseCase{"play_pause", [] { return win().thumb_tip_on(6, 7, 0.0, -70); }, {"Play/Pause"}},
        PoseCase{"alt_ctrl_shift",
                 [] { return HandBuilder().fingers({R}, kCurled).thumb(80); },
                 {"ALT+CTRL+SHIFT", "thumb_extended"}},
        PoseCase{"focus_toggle",
                 [] { return HandBuilder().fingers({R}, kCurled).thumb_tip_on(14, 15, 0.5, 0); },
                 {"Focus Toggle", "CTRL+SHIFT"}},
        PoseCase{"vulcan", vulcan, {"Vulcan (Salute)", "Open Palm", "thumb_extended"}},
        PoseCase{"pointing", pointing, {"Pointer"}}, PoseCase{"relaxed", relaxed, {}}),
    [](const auto& info) { return std::string(info.param.name); });

// ---- boundaries of the strict comparisons ---------------------------------

// Moves landmark `id` to `to`.
LandmarkMap with(LandmarkMap lm, int id, LandmarkPoint to) {
    // The map came in by value, so the caller's hand stays as it was and several variants can be
    // made from one base.
    lm[id] = to;
    return lm;
}

TEST(StaticPoseBoundaries, VSignTipsMustBeMoreThanOneAndAHalfKnuckleSpacingsApart) {
    const GestureRecognizer g;
    LandmarkMap lm = v_sign().build();
    lm[9] = {lm[5].x + 32, lm[5].y};  // K = 32 exactly, so 1.5 K = 48
    // Level with landmark 8, so the distance is the plain x difference: 48 equals the limit and
    // fails, 49 passes.
    const LandmarkMap exact = with(lm, 12, {lm[8].x + 48, lm[8].y});
    const LandmarkMap wider = with(lm, 12, {lm[8].x + 49, lm[8].y});
    EXPECT_TRUE(g.is_v_sign(wider));
    EXPECT_FALSE(g.is_v_sign(exact));
}

TEST(StaticPoseBoundaries, ThreeFingerPinchNeedsEveryPairBelow75) {
    const GestureRecognizer g;
    LandmarkMap lm = fist().size(kReferenceSize).build();
    lm[4] = {300, 100};
    lm[12] = {340, 70};  // 50 from the thumb
    // Only the thumb-index pair reaches the limit here. Index to middle is 35 across and 30 down,
    // about 46, and thumb to middle stays at 50.
    const LandmarkMap at_75 = with(lm, 8, {375, 100});
    const LandmarkMap at_74 = with(lm, 8, {374, 100});
    EXPECT_TRUE(g.is_three_finger_pinch(at_74));
    EXPECT_FALSE(g.is_three_finger_pinch(at_75));
    // A ring finger that is out spoils it.
    LandmarkMap ring_out = poses::open_palm().fingers({I, M, P}, kCurled).build();
    // The three tips end up 50, 50 and about 32 apart, closer than in the accepted pinch above, so
    // the refusal comes from the ring finger.
    ring_out[4] = {300, 100};
    ring_out[12] = {340, 70};
    ring_out[8] = {350, 100};
    EXPECT_FALSE(g.is_three_finger_pinch(ring_out));
}

TEST(StaticPoseBoundaries, SpiderManNeedsTheWristBelowOrAboveBothTips) {
    const GestureRecognizer g;
    const LandmarkMap upright = spider_man().build();
    ASSERT_TRUE(g.is_spider_man(upright));
    // Wrist exactly level with the index tip: neither upright nor hanging.
    const LandmarkMap level = with(upright, 0, {upright[0].x, upright[8].y});
    EXPECT_FALSE(g.is_spider_man(level));
    EXPECT_FALSE(g.is_spider_man_upside_down(level));
    // Lying sideways, the wrist between the tips in height: neither.
    const LandmarkMap sideways = spider_man().rotate(90).build();
    EXPECT_FALSE(g.is_spider_man(sideways));
    EXPECT_FALSE(g.is_spider_man_upside_down(sideways));
}

TEST(StaticPoseBoundaries, SpiderManNeedsIndexAndPinkyFullyStretched) {
    const GestureRecognizer g;
    // Index and pinky out, but bent a little: extended at 1.1, not at 1.2.
    const LandmarkMap slack = spider_man().fingers({I, P}, Bend{0, 50, 30}).build();
    // These two checks prove that the bend falls between the two ratios; otherwise the refusal
    // below could have another cause.
    ASSERT_TRUE(g.is_index_extended(slack));
    ASSERT_FALSE(g.is_index_extended(slack, 1.2));
    EXPECT_FALSE(g.is_spider_man(slack));
    // The modifier pose accepts the same slack fingers, so the stricter stretch belongs to
    // Spider-Man alone.
    EXPECT_TRUE(g.is_alt_shift_modifier(slack));
}

TEST(StaticPoseBoundaries, ShiftNeedsTheThumbFarFromThePinkyTip) {
    const GestureRecognizer g;
    // Thumb counted as out, but its tip near the pinky tip: not the shaka.
    LandmarkMap lm = shaka().build();
    ASSERT_TRUE(g.is_shift_modifier(lm));
    const double w = std::hypot(lm[5].x - lm[17].x, lm[5].y - lm[17].y);
    // On the pinky tip's row, 1.4 times the distance between landmarks 5 and 17 to its left. The
    // cast drops the fraction, so the gap never exceeds 1.4 w: a w of 61 gives 85, not 85.4.
    lm[4] = {lm[20].x - static_cast<int>(1.4 * w), lm[20].y};
    // Rules out a thumb that merely stopped counting as extended, leaving its nearness to the
    // pinky tip as the reason for the refusal.
    ASSERT_TRUE(g.is_thumb_extended(lm));
    EXPECT_FALSE(g.is_shift_modifier(lm));
}

}  // namespace
}  // namespace kelmtor
