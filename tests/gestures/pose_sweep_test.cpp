// Relations between poses, checked over a sweep of built hands: which poses
// exclude each other by construction, which come together, and which tests do
// not care how large the hand is in the picture.
#include <gtest/gtest.h>

#include <array>

#include "gestures/gesture_recognizer.h"
#include "gestures/shown_poses.h"
#include "support/poses.h"

namespace kelmtor {
namespace {

using namespace test;

// Fingers as usual, held together, and spread wide.
constexpr std::array<std::array<double, 4>, 3> kSplays{
    {{-8, -2, 4, 10}, {-3, -3, 3, 3}, {-25, 15, 20, 30}}};

// Every mix of four bends on four fingers (256), with four thumb spreads, three rolls and three
// splays: 256 x 4 x 3 x 3 = 9216 hands.
std::vector<LandmarkMap> sweep() {
    std::vector<LandmarkMap> hands;
    const std::array<Bend, 4> bends{kStraight, kHalf, kCurled, Bend{0, 50, 30}};
    for (int combo = 0; combo < 256; ++combo) {
        for (double spread : {0.0, 20.0, 45.0, 80.0}) {
            for (double roll : {0.0, 25.0, 180.0}) {
                for (const auto& splay : kSplays) {
                    HandBuilder b;
                    // The size follows the lowest bit of combo, which also belongs to finger 0's
                    // bend. Bends 0 and 2 of that finger therefore come at size 170 and bends 1
                    // and 3 at 110, not each bend at both sizes.
                    b.rotate(roll).thumb(spread, spread > 30 ? 0 : 40).size(combo % 2 ? 110 : 170);
                    for (int f = 0; f < 4; ++f) b.splay(static_cast<Finger>(f), splay[f]);
                    // combo holds one bend per finger, two bits each, lowest first. For 27 (binary
                    // 00 01 10 11) fingers 0 to 3 take bends 3, 2, 1 and 0.
                    for (int f = 0; f < 4; ++f)
                        b.finger(static_cast<Finger>(f), bends[(combo >> (2 * f)) & 3]);
                    hands.push_back(b.build());
                }
            }
        }
    }
    return hands;
}

// The sweep is built on first use and then shared by the tests, which must copy a hand before
// changing it.
const std::vector<LandmarkMap>& hands() {
    static const auto all = sweep();
    return all;
}

TEST(PoseSweep, PosesThatExcludeEachOther) {
    const GestureRecognizer g;
    for (const auto& lm : hands()) {
        const bool fist = g.is_fist(lm);
        EXPECT_FALSE(fist && (g.is_open_palm(lm) || g.is_v_sign(lm) || g.is_strict_pointer(lm) ||
                              g.is_spider_man(lm) || g.is_shift_modifier(lm) ||
                              g.is_pinky_only_extended(lm) || g.is_win_modifier(lm) ||
                              g.is_vulcan_salute(lm) || g.is_enter_ready_pose(lm)));
        EXPECT_FALSE(g.is_shift_modifier(lm) && g.is_pinky_only_extended(lm));
        EXPECT_FALSE(g.is_strict_pointer(lm) && g.is_pinky_only_extended(lm));
        EXPECT_FALSE(g.is_spider_man(lm) && g.is_spider_man_upside_down(lm));
        // The V-sign has to exclude the right click in both its states, engaged or not. The two
        // pairs after it are compared in the engaged state only.
        EXPECT_FALSE(g.is_v_sign(lm) &&
                     (g.is_right_click_gesture(lm, false) || g.is_right_click_gesture(lm, true)));
        EXPECT_FALSE(g.is_thumb_clicking(lm, true) && g.is_right_click_gesture(lm, true));
        EXPECT_FALSE(g.is_double_click_gesture(lm, true) && g.is_right_click_gesture(lm, true));
    }
}

// Each relation runs one way: an Enter-ready hand is also an Alt+Ctrl hand, but the reverse is not
// claimed.
TEST(PoseSweep, PosesThatComeTogether) {
    const GestureRecognizer g;
    int enter = 0, three_open = 0, spider_with_alt_shift = 0;
    for (const auto& lm : hands()) {
        if (g.is_enter_ready_pose(lm)) {
            ++enter;
            EXPECT_TRUE(g.is_alt_ctrl_modifier(lm));
        }
        if (g.is_three_finger_open(lm)) {
            ++three_open;
            EXPECT_TRUE(g.is_alt_ctrl_modifier(lm));
        }
        if (g.is_spider_man(lm) && g.is_thumb_extended(lm)) {
            ++spider_with_alt_shift;
            EXPECT_TRUE(g.is_alt_shift_modifier(lm));
        }
    }
    // Without these counts the loop would pass even if no hand in the sweep showed the pose, and
    // the relation would go unchecked.
    EXPECT_GT(enter, 0);
    EXPECT_GT(three_open, 0);
    EXPECT_GT(spider_with_alt_shift, 0);
    // A Win pose with the thumb within 60 px of the index PIP is also play/pause.
    const LandmarkMap win = poses::win().build();
    // Landmark 4 is the thumb tip and 6 the index PIP. The distance is in plain pixels of this one
    // built hand; if it were 60 or more, the claim below would not apply, so the test stops here.
    ASSERT_LT(std::hypot(win[4].x - win[6].x, win[4].y - win[6].y), 60);
    EXPECT_TRUE(g.is_win_modifier(win) && g.is_play_pause_gesture(win));
}

// Every test, the length tests too, reads a hand twice as large the same.
TEST(PoseSweep, EveryTestIgnoresTheHandsSize) {
    // Doubling whole-number coordinates is exact, so any difference comes from a test and not from
    // rounding, as halving could bring. It also moves the hand, since the scaling is about the
    // picture's origin.
    const GestureRecognizer g;
    for (const auto& lm : hands()) {
        LandmarkMap doubled = lm;
        for (auto& p : doubled) p = {2 * p.x, 2 * p.y};
        // Stops at the first hand that differs instead of repeating the failure over thousands of
        // hands.
        ASSERT_EQ(test::poses_of(lm), test::poses_of(doubled));
        for (bool engaged : {false, true}) {
            EXPECT_EQ(g.is_thumb_clicking(lm, engaged), g.is_thumb_clicking(doubled, engaged));
            EXPECT_EQ(g.is_double_click_gesture(lm, engaged),
                      g.is_double_click_gesture(doubled, engaged));
            EXPECT_EQ(g.is_right_click_gesture(lm, engaged),
                      g.is_right_click_gesture(doubled, engaged));
        }
        EXPECT_EQ(g.is_thumb_index_clicking(lm), g.is_thumb_index_clicking(doubled));
        // The direction is optional, and two hands without one compare equal.
        EXPECT_EQ(g.get_dpad_direction(lm), g.get_dpad_direction(doubled));
    }
}

}  // namespace
}  // namespace kelmtor
