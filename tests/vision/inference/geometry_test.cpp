#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "vision/inference/detection.h"
#include "vision/inference/normalized_rect.h"
#include "vision/inference/ssd_anchors.h"

namespace kelmtor {
namespace {

TEST(SsdAnchors, CountsAndFirstCells) {
    const auto& palm = palm_anchors();
    ASSERT_EQ(palm.size(), 2016u);
    EXPECT_FLOAT_EQ(palm[0].x_center, 0.5f / 24);  // 24x24 cells, 2 anchors each
    EXPECT_FLOAT_EQ(palm[1].x_center, 0.5f / 24);
    EXPECT_FLOAT_EQ(palm[2].x_center, 1.5f / 24);
    EXPECT_FLOAT_EQ(palm[1152].x_center, 0.5f / 12);  // then 12x12 cells, 6 anchors each
    EXPECT_FLOAT_EQ(palm.back().y_center, 11.5f / 12);
    EXPECT_EQ(pose_anchors().size(), 2254u);
}

TEST(Detections, DecodeAppliesSigmoidAnchorsAndThreshold) {
    const std::vector<Anchor> anchors{{0.25f, 0.5f, 1, 1}, {0.75f, 0.5f, 1, 1}};
    // x, y, w, h, one keypoint; in 100-pixel input units relative to the anchor.
    const float boxes[] = {10, -5, 20, 40, 0, 0, 0, 0, 10, 10, 0, 0};
    const float scores[] = {2.0f, -3.0f};
    const auto d = decode_detections(boxes, scores, anchors,
                                     {.num_keypoints = 1, .input_size = 100, .min_score = 0.5f});
    ASSERT_EQ(d.size(), 1u);
    EXPECT_NEAR(d[0].score, 1 / (1 + std::exp(-2.0)), 1e-6);
    EXPECT_NEAR(d[0].xmin, 0.35f - 0.1f, 1e-6);
    EXPECT_NEAR(d[0].ymin, 0.45f - 0.2f, 1e-6);
    EXPECT_NEAR(d[0].width, 0.2f, 1e-6);
    EXPECT_NEAR(d[0].keypoints[0].x, 0.25f, 1e-6);
}

TEST(Detections, WeightedSuppressionMergesOverlapsByScore) {
    std::vector<Detection> in{
        {0.9f, 0.10f, 0.10f, 0.2f, 0.2f, {}},
        {0.6f, 0.12f, 0.10f, 0.2f, 0.2f, {}},  // overlaps the first
        {0.8f, 0.60f, 0.60f, 0.2f, 0.2f, {}},  // elsewhere
    };
    const auto out = weighted_nms(in, 0.3f);
    ASSERT_EQ(out.size(), 2u);
    EXPECT_FLOAT_EQ(out[0].score, 0.9f);
    EXPECT_NEAR(out[0].xmin, (0.9f * 0.10f + 0.6f * 0.12f) / 1.5f, 1e-6);
    EXPECT_FLOAT_EQ(out[1].xmin, 0.60f);
}

TEST(Detections, LetterboxRemoval) {
    Detection d{1, 0.25f, 0.5f, 0.5f, 0.25f, {{0.5f, 0.5f}}};
    remove_letterbox(d, {0, 0.25f, 0, 0.25f});  // a wide picture in a square
    EXPECT_FLOAT_EQ(d.ymin, 0.5f);
    EXPECT_FLOAT_EQ(d.height, 0.5f);
    EXPECT_FLOAT_EQ(d.keypoints[0].y, 0.5f);
    EXPECT_FLOAT_EQ(d.xmin, 0.25f);
}

TEST(Rects, RotationTurnsTheVectorUpright) {
    EXPECT_NEAR(rotation_to_upright(0, 0, 0, -10), 0, 1e-6);  // already pointing up
    EXPECT_NEAR(rotation_to_upright(0, 0, 10, 0), std::numbers::pi / 2, 1e-6);
    EXPECT_NEAR(std::abs(rotation_to_upright(0, 0, 0, 10)), std::numbers::pi, 1e-6);
}

TEST(Rects, ShiftAlongTheRectsAxesSquareAndScale) {
    // Upright: shift moves the centre up by half the height.
    NormalizedRect r{0.5f, 0.5f, 0.1f, 0.2f, 0};
    auto t = transform_rect(r, {.scale_x = 2, .scale_y = 2, .shift_y = -0.5f}, 1000, 500);
    EXPECT_NEAR(t.y_center, 0.4f, 1e-6);
    // Long side 0.2 * 500 = 100 px > 0.1 * 1000: squared to 100 px, then doubled.
    EXPECT_NEAR(t.width, 0.2f, 1e-6);
    EXPECT_NEAR(t.height, 0.4f, 1e-6);
    // Turned a quarter clockwise, the same shift moves the centre sideways.
    r.rotation = std::numbers::pi_v<float> / 2;
    t = transform_rect(r, {.shift_y = -0.5f}, 1000, 500);
    EXPECT_NEAR(t.x_center, 0.5f + 0.5f * 0.2f * 500 / 1000, 1e-6);
    EXPECT_NEAR(t.y_center, 0.5f, 1e-6);
}

}  // namespace
}  // namespace kelmtor
