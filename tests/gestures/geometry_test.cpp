/*
 * Checks the distance from a point to a segment and the crossing of two segments, using
 * coordinates simple enough to verify by hand. Each table row runs as a test of its own.
 */
#include <gtest/gtest.h>

#include "gestures/gesture_recognizer.h"

namespace kelmtor {
namespace {

struct SegmentCase {
    const char* name;
    Point2 p, a, b;
    double expected;
};

class PointToSegment : public ::testing::TestWithParam<SegmentCase> {};

TEST_P(PointToSegment, Distance) {
    const auto& c = GetParam();
    // Allows a few units of rounding, which the irrational diagonal result needs.
    EXPECT_DOUBLE_EQ(pt_to_segment(c.p, c.a, c.b), c.expected);
}

// Past an end, the distance runs to that end: (13, 4) is 3 and 4 away from (10, 0), giving 5,
// where the endless line would give 4.
INSTANTIATE_TEST_SUITE_P(
    Cases, PointToSegment,
    ::testing::Values(SegmentCase{"beside_the_middle", {5, 3}, {0, 0}, {10, 0}, 3.0},
                      SegmentCase{"beyond_b_measures_to_b", {13, 4}, {0, 0}, {10, 0}, 5.0},
                      SegmentCase{"beyond_a_measures_to_a", {-3, -4}, {0, 0}, {10, 0}, 5.0},
                      SegmentCase{"a_equals_b", {3, 4}, {0, 0}, {0, 0}, 5.0},
                      SegmentCase{"on_the_segment", {4, 4}, {0, 0}, {8, 8}, 0.0},
                      SegmentCase{"diagonal", {0, 10}, {0, 0}, {10, 10}, 7.0710678118654755}),
    [](const auto& info) { return std::string(info.param.name); });

struct CrossCase {
    const char* name;
    Point2 a1, a2, b1, b2;
    bool expected;
};

class SegmentsIntersect : public ::testing::TestWithParam<CrossCase> {};

// Swapping a segment's ends, or the two segments, must not change the answer.
TEST_P(SegmentsIntersect, InEveryEndpointOrder) {
    const auto& c = GetParam();
    EXPECT_EQ(segments_intersect(c.a1, c.a2, c.b1, c.b2), c.expected);
    EXPECT_EQ(segments_intersect(c.a2, c.a1, c.b1, c.b2), c.expected);
    EXPECT_EQ(segments_intersect(c.a1, c.a2, c.b2, c.b1), c.expected);
    EXPECT_EQ(segments_intersect(c.b1, c.b2, c.a1, c.a2), c.expected);
}

// Overlap along one line does not count as crossing. In "apart" the extended lines meet at (3, 3),
// inside the first segment but before the second begins at x = 6.
INSTANTIATE_TEST_SUITE_P(
    Cases, SegmentsIntersect,
    ::testing::Values(CrossCase{"x_shape", {0, 0}, {10, 10}, {0, 10}, {10, 0}, true},
                      CrossCase{"parallel", {0, 0}, {10, 0}, {0, 5}, {10, 5}, false},
                      CrossCase{"collinear_overlapping", {0, 0}, {10, 0}, {5, 0}, {15, 0}, false},
                      CrossCase{"apart", {0, 0}, {4, 4}, {6, 0}, {10, -4}, false},
                      CrossCase{"t_short_of_touching", {0, 0}, {10, 0}, {5, 1}, {5, 10}, false}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace kelmtor
