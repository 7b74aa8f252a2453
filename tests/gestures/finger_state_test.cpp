#include <gtest/gtest.h>

#include "gestures/gesture_recognizer.h"
#include "support/poses.h"

namespace kelmtor {
namespace {

using namespace test;
using namespace test::poses;

// A hand-made index finger: wrist at (300, 300), knuckle, PIP and tip given.
LandmarkMap index_finger(LandmarkPoint mcp, LandmarkPoint pip, LandmarkPoint tip) {
    LandmarkMap lm = fist().at(300, 300).build();
    lm[0] = {300, 300};
    lm[5] = mcp;
    lm[6] = pip;
    lm[8] = tip;
    return lm;
}

struct ExtensionCase {
    const char* name;
    LandmarkPoint mcp, pip, tip;
    double threshold;
    bool extended;
};

class FingerExtension : public ::testing::TestWithParam<ExtensionCase> {};

TEST_P(FingerExtension, TipMustPassThePipFromWristAndKnuckle) {
    const auto& c = GetParam();
    const GestureRecognizer g;
    EXPECT_EQ(g.is_index_extended(index_finger(c.mcp, c.pip, c.tip), c.threshold), c.extended);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, FingerExtension,
    ::testing::Values(
        // PIP 150 from the wrist and 50 from the knuckle.
        ExtensionCase{"exactly_1_1_from_wrist", {300, 200}, {300, 150}, {300, 135}, 1.1, false},
        ExtensionCase{"just_past_1_1", {300, 200}, {300, 150}, {300, 134}, 1.1, true},
        ExtensionCase{"exactly_1_2", {300, 200}, {300, 150}, {300, 120}, 1.2, false},
        ExtensionCase{"just_past_1_2", {300, 200}, {300, 150}, {300, 119}, 1.2, true},
        // Edge-on: far enough from the wrist, but back beside its own knuckle.
        ExtensionCase{"edge_on_near_knuckle", {300, 200}, {350, 200}, {300, 170}, 1.1, false},
        ExtensionCase{"curled", {300, 200}, {300, 150}, {300, 190}, 1.1, false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(FingerStates, FistNeedsEveryTipInsideNinetyFivePercentOfItsPip) {
    const GestureRecognizer g;
    EXPECT_TRUE(g.is_fist(fist().build()));
    EXPECT_FALSE(g.is_fist(fist().finger(P, kHalf).build())) << "a half-bent pinky";
    EXPECT_FALSE(g.is_fist(pointer().build()));
    // Half-bent fingers are neither extended nor folded.
    const LandmarkMap half = HandBuilder().fingers({I, M, R, P}, kHalf).build();
    EXPECT_FALSE(g.is_fist(half));
    EXPECT_FALSE(g.is_index_extended(half) || g.is_middle_extended(half) ||
                 g.is_ring_extended(half) || g.is_pinky_extended(half));
}

TEST(FingerStates, ThumbTests) {
    const GestureRecognizer g;
    EXPECT_TRUE(g.is_thumb_extended(open_palm().build()));
    EXPECT_FALSE(g.is_thumb_extended(fist().build()));
    EXPECT_TRUE(g.is_thumb_closed(fist().build()));
    EXPECT_FALSE(g.is_thumb_closed(open_palm().build()));
}

// No test depends on the hand's size in the picture: ratio tests compare two
// lengths of the hand, and length thresholds grow with it. A thumb 45 pixels
// from the middle finger of a hand of the reference size is closed; the same
// hand twice as large (90 pixels) too; a hand half as large with the thumb as
// far (45 pixels, twice as far for its size) is not.
TEST(FingerStates, NoTestDependsOnTheHandsSize) {
    const GestureRecognizer g;
    const LandmarkMap hand = pointer().size(kReferenceSize).thumb_tip_on(10, 11, 0.5, -45).build();
    LandmarkMap doubled = hand;
    for (auto& p : doubled) p = {2 * p.x, 2 * p.y};
    ASSERT_NEAR(pt_to_segment(hand[4], hand[10], hand[11]), 45, 1.0);
    EXPECT_TRUE(g.is_thumb_closed(hand));
    EXPECT_TRUE(g.is_thumb_closed(doubled));
    EXPECT_EQ(g.is_index_extended(hand), g.is_index_extended(doubled));
    EXPECT_EQ(g.is_strict_pointer(hand), g.is_strict_pointer(doubled));
    EXPECT_TRUE(g.is_strict_pointer(doubled));
    const LandmarkMap half =
        pointer().size(kReferenceSize / 2).thumb_tip_on(10, 11, 0.5, -45).build();
    EXPECT_FALSE(g.is_thumb_closed(half));
    EXPECT_TRUE(g.is_strict_pointer(half));
}

}  // namespace
}  // namespace kelmtor
