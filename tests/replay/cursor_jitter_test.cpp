// Which frames count towards the cursor's jitter at rest.
#include "replay/cursor_jitter.h"

#include <gtest/gtest.h>

namespace kelmtor {
namespace {

using Placement = CursorJitter::Placement;
constexpr std::nullopt_t kNotPlaced = std::nullopt;

Placement at(int tip_x, int tip_y, int cursor_x, int cursor_y) {
    return {{tip_x, tip_y}, {cursor_x, cursor_y}};
}

struct JitterCase {
    const char* what;
    std::vector<std::optional<Placement>> frames;
    long samples;
    std::optional<double> median;
};

class CursorJitterCases : public ::testing::TestWithParam<JitterCase> {};

TEST_P(CursorJitterCases, CountOnlyPlacedFramesOfAStillFingertip) {
    const JitterCase& c = GetParam();
    CursorJitter jitter;
    for (const auto& f : c.frames) jitter.frame(f);
    EXPECT_EQ(jitter.samples(), c.samples) << c.what;
    EXPECT_EQ(jitter.percentile(0.5), c.median) << c.what;
}

INSTANTIATE_TEST_SUITE_P(
    Frames, CursorJitterCases,
    ::testing::Values(
        JitterCase{"still fingertip, the cursor creeps 3 then 4 px",
                   {at(100, 100, 500, 500), at(101, 100, 503, 500), at(101, 101, 503, 504)},
                   2,
                   3.5},
        JitterCase{
            "frames that placed nothing (frozen, no pointer) are no samples, "
            "and no pair spans them",
            {at(100, 100, 500, 500), kNotPlaced, kNotPlaced, at(100, 100, 520, 500), kNotPlaced},
            0,
            std::nullopt},
        JitterCase{"a fingertip moving 2 px or more is not at rest",
                   {at(100, 100, 500, 500), at(102, 100, 510, 500), at(102, 102, 520, 500),
                    at(103, 103, 521, 500)},
                   1,
                   1.0},
        JitterCase{"nothing placed at all", {kNotPlaced, kNotPlaced}, 0, std::nullopt}));

TEST(CursorJitter, PercentilesInterpolateBetweenSamples) {
    CursorJitter jitter;
    jitter.frame(at(0, 0, 0, 0));
    for (int x : {0, 1, 3, 6, 10}) jitter.frame(at(0, 0, x, 0));  // moves 0, 1, 2, 3, 4
    EXPECT_DOUBLE_EQ(*jitter.percentile(0.5), 2.0);
    EXPECT_DOUBLE_EQ(*jitter.percentile(0.95), 3.8);
}

}  // namespace
}  // namespace kelmtor
