#include <gtest/gtest.h>

#include <functional>

#include "gestures/gesture_recognizer.h"
#include "support/poses.h"

namespace kelmtor {
namespace {

using namespace test;
using namespace test::poses;

struct DpadCase {
    const char* name;
    std::function<HandBuilder()> hand;
    std::optional<std::string_view> expected;
};

class Dpad : public ::testing::TestWithParam<DpadCase> {};

TEST_P(Dpad, DirectionFromThePalmAndTheThumbSide) {
    const auto& c = GetParam();
    const GestureRecognizer g;
    EXPECT_EQ(g.get_dpad_direction(c.hand().build()), c.expected);
}

INSTANTIATE_TEST_SUITE_P(
    Hands, Dpad,
    ::testing::Values(
        // Upright hand, thumb out to the user's left (mirrored picture) or right.
        DpadCase{"upright_thumb_left", thumb_only, "LEFT"},
        DpadCase{"upright_thumb_right", [] { return thumb_only().left_hand(); }, "RIGHT"},
        DpadCase{"hanging_thumb_right", [] { return thumb_only().rotate(180); }, "RIGHT"},
        // Hand lying sideways: thumb up or down.
        DpadCase{"sideways_thumb_up", [] { return thumb_only().rotate(90); }, "UP"},
        DpadCase{"sideways_thumb_down", [] { return thumb_only().rotate(-90); }, "DOWN"},
        DpadCase{"slightly_turned", [] { return thumb_only().rotate(15); }, "LEFT"},
        // Palm vector between the sectors: no direction.
        DpadCase{"diagonal", [] { return thumb_only().rotate(45); }, std::nullopt},
        DpadCase{"diagonal_other_way", [] { return thumb_only().rotate(-50); }, std::nullopt},
        // Not the pose: a finger out, or the thumb along the palm.
        DpadCase{"index_out", [] { return thumb_only().finger(I, kStraight); }, std::nullopt},
        DpadCase{"thumb_along_palm", [] { return thumb_only().thumb(5); }, std::nullopt},
        DpadCase{"fist", fist, std::nullopt}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(DpadEdges, CoincidingThumbJointsGiveNoAngle) {
    const GestureRecognizer g;
    LandmarkMap lm = thumb_only().build();
    ASSERT_TRUE(g.get_dpad_direction(lm).has_value());
    lm[3] = lm[2];
    EXPECT_FALSE(g.get_dpad_direction(lm).has_value());
}

TEST(DpadEdges, SectorBoundaryIsStrict) {
    const GestureRecognizer g;
    LandmarkMap lm = thumb_only().build();
    // Palm vector (dx, dy) with |dx| exactly 0.577 |dy|: in neither sector.
    lm[1] = {lm[5].x - 577, lm[5].y + 1000};
    EXPECT_EQ(g.dpad_sector(lm), std::nullopt);
    lm[1] = {lm[5].x - 576, lm[5].y + 1000};
    EXPECT_TRUE(g.dpad_sector(lm).has_value());
}

}  // namespace
}  // namespace kelmtor
