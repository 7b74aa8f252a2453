#include <gtest/gtest.h>

#include <cmath>

#include "gestures/gesture_recognizer.h"
#include "support/poses.h"

namespace kelmtor {
namespace {

using namespace test;
using namespace test::poses;

// Index out, middle bent towards the thumb, ring and pinky folded; the thumb
// tip `offset` pixels beside the middle finger's last bone (negative: on the
// index side), its last bone crossing nothing.
LandmarkMap left_click(double offset) {
    return HandBuilder()
        .size(kReferenceSize)
        .finger(M, Bend{0, 20, 10})
        .fingers({R, P}, kCurled)
        .thumb_tip_on(11, 12, 0.5, offset)
        .build();
}

// Thumb on the ring finger, middle raised, index out, pinky folded.
LandmarkMap double_click(double offset = 0) {
    return HandBuilder()
        .size(kReferenceSize)
        .fingers({R}, kHalf)
        .fingers({P}, kCurled)
        .thumb_tip_on(14, 15, 0.5, offset)
        .build();
}

// Index and middle out, ring and pinky bent, thumb tip `distance` pixels below the pinky tip.
LandmarkMap right_click(int distance) {
    LandmarkMap lm = HandBuilder().size(kReferenceSize).fingers({R, P}, kCurled).build();
    lm[4] = {lm[20].x, lm[20].y + distance};
    lm[3] = {lm[4].x - 30, lm[4].y + 20};
    return lm;
}

double dist(LandmarkPoint a, LandmarkPoint b) {
    return std::hypot(a.x - b.x, a.y - b.y);
}

TEST(LeftClick, HysteresisBetween50And70) {
    const GestureRecognizer g;
    const LandmarkMap touch = left_click(-20);
    const LandmarkMap near = left_click(-55);
    const LandmarkMap away = left_click(-75);
    ASSERT_FALSE(segments_intersect(near[3], near[4], near[11], near[12]));
    EXPECT_TRUE(g.is_thumb_clicking(touch, false));
    EXPECT_FALSE(g.is_thumb_clicking(near, false)) << "55 px does not engage";
    EXPECT_TRUE(g.is_thumb_clicking(near, true)) << "55 px stays engaged";
    EXPECT_FALSE(g.is_thumb_clicking(away, true));
}

TEST(LeftClick, ThumbPressedPastTheFingerCountsByItsCrossingBone) {
    const GestureRecognizer g;
    LandmarkMap lm = left_click(90);  // tip 90 px beyond the finger, on the pinky side
    EXPECT_FALSE(g.is_thumb_clicking(lm));
    lm[3] = {lm[11].x - 40, lm[11].y - 10};  // last bone now crosses the bone 11-12
    ASSERT_TRUE(segments_intersect(lm[3], lm[4], lm[11], lm[12]));
    EXPECT_TRUE(g.is_thumb_clicking(lm));
}

TEST(LeftClick, NeedsTheIndexOut) {
    const GestureRecognizer g;
    LandmarkMap lm = HandBuilder()
                         .size(kReferenceSize)
                         .finger(I, kCurled)
                         .finger(M, Bend{0, 20, 10})
                         .fingers({R, P}, kCurled)
                         .thumb_tip_on(11, 12, 0.5, -20)
                         .build();
    EXPECT_FALSE(g.is_thumb_clicking(lm));
}

// A pinky stretched past 1.05 but not 1.1 cancels the left and double clicks,
// though it is not "extended" for any pose.
TEST(Clicks, SlightlyStretchedPinkyCancelsLeftAndDoubleClick) {
    const GestureRecognizer g;
    for (const LandmarkMap& base : {left_click(-20), double_click()}) {
        ASSERT_TRUE(g.is_thumb_clicking(base) || g.is_double_click_gesture(base));
        // Slide the pinky tip outwards along its PIP's direction from the wrist
        // until it passes 1.05 but not 1.1.
        std::optional<LandmarkMap> stretched;
        for (int step = 0; step < 400 && !stretched; ++step) {
            LandmarkMap lm = base;
            const double r = 1.0 + step * 0.001;
            lm[20] = {static_cast<int>(std::lround(lm[0].x + r * 1.075 * (lm[18].x - lm[0].x))),
                      static_cast<int>(std::lround(lm[0].y + r * 1.075 * (lm[18].y - lm[0].y)))};
            if (g.is_pinky_extended(lm, 1.05) && !g.is_pinky_extended(lm, 1.1)) stretched = lm;
        }
        ASSERT_TRUE(stretched.has_value());
        EXPECT_FALSE(g.is_thumb_clicking(*stretched, true));
        EXPECT_FALSE(g.is_double_click_gesture(*stretched, true));
        EXPECT_FALSE(g.is_pinky_extended(*stretched));
    }
}

TEST(Clicks, At65FromThePinkyTipLeftClickIsAllowedAndRightClickReleased) {
    const GestureRecognizer g;
    // Middle finger curled onto the palm, the thumb on it, near the folded pinky.
    LandmarkMap lm = HandBuilder()
                         .size(kReferenceSize)
                         .fingers({M, R, P}, kCurled)
                         .thumb_tip_on(10, 11, 0.5, 0)
                         .build();
    ASSERT_TRUE(g.is_thumb_clicking(lm));
    // Put the pinky tip exactly 65 px from the thumb tip (a 39-52-65 triangle),
    // on the side where it already lies.
    const int sx = lm[20].x >= lm[4].x ? 1 : -1;
    const int sy = lm[20].y >= lm[4].y ? 1 : -1;
    lm[20] = {lm[4].x + sx * 39, lm[4].y + sy * 52};
    ASSERT_EQ(dist(lm[4], lm[20]), 65.0);
    ASSERT_FALSE(g.is_pinky_extended(lm, 1.05));
    EXPECT_TRUE(g.is_thumb_clicking(lm));
    EXPECT_TRUE(g.is_thumb_clicking(lm, true));
    lm[20] = {lm[4].x + sx * 39, lm[4].y + sy * 51};  // 64.2: the thumb pinches the pinky
    EXPECT_FALSE(g.is_thumb_clicking(lm));
}

struct RightCase {
    int distance;
    bool engaged;
    bool expected;
};

class RightClick : public ::testing::TestWithParam<RightCase> {};

TEST_P(RightClick, PinchDistanceWithHysteresis) {
    const auto& c = GetParam();
    const GestureRecognizer g;
    const LandmarkMap lm = right_click(c.distance);
    ASSERT_EQ(dist(lm[4], lm[20]), c.distance);
    EXPECT_EQ(g.is_right_click_gesture(lm, c.engaged), c.expected);
}

INSTANTIATE_TEST_SUITE_P(Distances, RightClick,
                         ::testing::Values(RightCase{49, false, true}, RightCase{50, false, false},
                                           RightCase{64, true, true}, RightCase{65, true, false}));

TEST(RightClickPosture, NeedsIndexAndMiddleOut) {
    const GestureRecognizer g;
    LandmarkMap lm = HandBuilder().size(kReferenceSize).fingers({M, R, P}, kCurled).build();
    lm[4] = {lm[20].x, lm[20].y + 20};
    EXPECT_FALSE(g.is_right_click_gesture(lm));
}

TEST(DoubleClick, ThumbOnTheRingFingerWithHysteresisBetween60And70) {
    const GestureRecognizer g;
    EXPECT_TRUE(g.is_double_click_gesture(double_click()));
    EXPECT_TRUE(g.is_double_click_gesture(double_click(-55)));
    const LandmarkMap near = double_click(-65);  // about 64.7 px from the ring finger
    EXPECT_FALSE(g.is_double_click_gesture(near, false));
    EXPECT_TRUE(g.is_double_click_gesture(near, true));
    EXPECT_FALSE(g.is_double_click_gesture(double_click(-75), true));
}

TEST(DoubleClick, MiddleFingertipLevelWithItsPipIsAllowedOnePixelLowerIsNot) {
    const GestureRecognizer g;
    LandmarkMap lm = double_click();
    lm[12] = {lm[12].x, lm[10].y};
    EXPECT_TRUE(g.is_double_click_gesture(lm));
    lm[12].y += 1;
    EXPECT_FALSE(g.is_double_click_gesture(lm));
}

TEST(ClickerPinch, ThumbToIndexTipBelow60ButNeverFromAFist) {
    const GestureRecognizer g;
    LandmarkMap lm = HandBuilder().size(kReferenceSize).fingers({M, R, P}, kHalf).build();
    lm[4] = {lm[8].x + 59, lm[8].y};
    EXPECT_TRUE(g.is_thumb_index_clicking(lm));
    lm[4] = {lm[8].x + 60, lm[8].y};
    EXPECT_FALSE(g.is_thumb_index_clicking(lm));
    LandmarkMap closed = fist().build();
    closed[4] = closed[8];
    EXPECT_FALSE(g.is_thumb_index_clicking(closed));
}

}  // namespace
}  // namespace kelmtor
