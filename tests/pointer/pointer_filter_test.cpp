#include "pointer/pointer_filter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <random>
#include <vector>

namespace kelmtor {
namespace {

constexpr double kFrame = 1.0 / 30;
const ScreenRect kScreen{0, 0, 1920, 1080};

struct Sample {
    double t;
    PrecisePoint hand;  // where the fingertip maps
    std::pair<int, int> cursor;
};

// Feeds the filter one sample a frame for `seconds` from `start`, the
// fingertip where `hand` says (at the time since the start) plus Gaussian
// noise of `noise` pixels per axis.
std::vector<Sample> run(PointerFilter& f, double start, double seconds,
                        const std::function<PrecisePoint(double)>& hand, double noise = 0.0,
                        unsigned seed = 1) {
    std::mt19937 rng(seed);
    std::normal_distribution<double> jitter(0.0, noise > 0 ? noise : 1.0);
    std::vector<Sample> out;
    for (int i = 0; i * kFrame < seconds; ++i) {
        const double t = start + i * kFrame;
        PrecisePoint p = hand(i * kFrame);
        if (noise > 0) p = {p.x + jitter(rng), p.y + jitter(rng)};
        out.push_back({t, p, f.place(t, p, kScreen)});
    }
    return out;
}

PrecisePoint at(double x, double y) {
    return {x, y};
}

// A hand moving sideways at a steady speed is followed within 50 ms (the
// cursor's distance behind it from half a second on, in time at its speed),
// slow or fast, also through the tracker's noise.
TEST(PointerFilter, FollowsASteadilyMovingHandWithinFiftyMilliseconds) {
    for (double speed : {100.0, 300.0, 900.0, 1800.0}) {
        PointerFilter f;
        const auto samples = run(
            f, 0, 1.0, [&](double t) { return at(60 + speed * t, 500); }, 0.6);
        double behind = 0;
        int n = 0;
        for (const auto& s : samples) {
            if (s.t < 0.5) continue;
            behind += (60 + speed * s.t) - s.cursor.first;
            ++n;
        }
        EXPECT_LT(behind / n / speed, 0.050) << speed << " px/s";
        EXPECT_GT(behind / n / speed, 0.0) << speed << " px/s";
    }
}

// A hand held still through the tracker's noise: once the cursor has come to
// rest (half a second), it stands on one pixel, stepping to a neighbour (in
// x, y or both) in at most the given share of the frames.
TEST(PointerFilter, AStillNoisyHandLeavesTheCursorStill) {
    struct Case {
        double noise;  // pixels per axis
        double precision;
        double steps;  // share of the frames
    };
    for (const Case& c : {Case{0.6, 0.0, 0.05}, Case{0.6, 0.6, 0.01}, Case{1.5, 0.6, 0.05}}) {
        PointerFilterSettings s;
        s.precision = c.precision;
        PointerFilter f(s);
        const auto samples = run(
            f, 0, 10.0, [](double) { return at(700.5, 300.5); }, c.noise, 3);
        int steps = 0, n = 0;
        for (std::size_t i = 16; i < samples.size(); ++i) {
            const int dx = samples[i].cursor.first - samples[i - 1].cursor.first;
            const int dy = samples[i].cursor.second - samples[i - 1].cursor.second;
            EXPECT_LE(std::max(std::abs(dx), std::abs(dy)), 1) << c.noise << " px, frame " << i;
            steps += dx != 0 || dy != 0;
            ++n;
        }
        EXPECT_LE(steps, c.steps * n) << c.noise << " px of noise, precision " << c.precision;
    }
}

// The precision aid: a hand creeping 30 px at 10 px a second (the last few
// pixels onto a small target) moves the cursor that much less, by the aid's
// strength; without the aid the cursor creeps with the hand.
TEST(PointerFilter, ThePrecisionAidShortensASlowCreep) {
    for (double precision : {0.0, 0.3, 0.6}) {
        PointerFilterSettings s;
        s.precision = precision;
        PointerFilter f(s);
        run(f, 0, 1.0, [](double) { return at(900, 400); });
        const auto creep =
            run(f, 1.0, 4.0, [](double t) { return at(900 + std::min(30.0, 10 * t), 400); });
        EXPECT_NEAR(creep.back().cursor.first - 900, (1 - precision) * 30, 2.5) << precision;
        EXPECT_EQ(creep.back().cursor.second, 400);
    }
}

// After a creep the cursor stands short of where the hand maps; a quicker
// move makes that up on the way, never taking the cursor past the hand nor
// leaving it still or going back while the hand moves on.
TEST(PointerFilter, AQuickerMoveMakesUpTheDifference) {
    PointerFilter f;
    run(f, 0, 1.0, [](double) { return at(900, 400); });
    run(f, 1.0, 4.0, [](double t) { return at(900 + std::min(30.0, 10 * t), 400); });
    ASSERT_LT(f.offset().x, -8) << "the creep left the cursor short";
    const auto move =
        run(f, 5.0, 1.5, [](double t) { return at(930 + std::min(300.0, 600 * t), 400); });
    for (std::size_t i = 1; i < move.size() && move[i].t < 5.5; ++i) {
        EXPECT_GT(move[i].cursor.first, move[i - 1].cursor.first) << "frame " << i;
        EXPECT_LE(move[i].cursor.first, 930 + 600 * (move[i].t - 5.0) + 1) << "frame " << i;
    }
    EXPECT_NEAR(move.back().cursor.first, 1230, 1);
    EXPECT_NEAR(f.offset().x, 0, 0.5);
}

// Whatever the aid left over, the fingertip at an edge of the trackpad takes
// the cursor to that edge of the area (its last pixel for the far edges):
// here a hand that crept towards the edge, the cursor falling short, and then
// moved the last 30 px onto it.
TEST(PointerFilter, EveryEdgeIsReachedAfterACreep) {
    struct Case {
        const char* edge;
        PrecisePoint edge_point;  // where the trackpad's edge maps
        PrecisePoint inwards;     // one pixel away from the edge
        bool horizontal;          // which coordinate the edge fixes
        int reached;
    };
    for (const Case& c : {Case{"left", at(0, 540), at(1, 0), true, 0},
                          Case{"right", at(1920, 540), at(-1, 0), true, 1919},
                          Case{"top", at(960, 0), at(0, 1), false, 0},
                          Case{"bottom", at(960, 1080), at(0, -1), false, 1079}}) {
        const auto from_edge = [&](double d) {
            return at(c.edge_point.x + d * c.inwards.x, c.edge_point.y + d * c.inwards.y);
        };
        PointerFilter f;
        run(f, 0, 1.0, [&](double) { return from_edge(60); });
        run(f, 1.0, 4.0, [&](double t) { return from_edge(60 - std::min(30.0, 10 * t)); });
        const auto move =
            run(f, 5.0, 1.0, [&](double t) { return from_edge(30 - std::min(30.0, 300 * t)); });
        const auto [x, y] = move.back().cursor;
        EXPECT_EQ(c.horizontal ? x : y, c.reached) << c.edge;
    }
}

// The first sample, and the first after a reset, put the cursor where the
// hand maps, held inside the area: nothing of an earlier hand carries over.
TEST(PointerFilter, TheFirstSamplePlacesTheCursorWhereTheHandMaps) {
    PointerFilter f;
    EXPECT_FALSE(f.running());
    EXPECT_EQ(f.place(0, at(100.4, 200.6), kScreen), std::make_pair(100, 201));
    EXPECT_TRUE(f.running());
    run(f, kFrame, 3.0, [](double t) { return at(100 + std::min(30.0, 10 * t), 200); });
    f.reset();
    EXPECT_EQ(f.place(4, at(1920, 1080), kScreen), std::make_pair(1919, 1079));
    EXPECT_EQ(f.offset().x, 0);
    const ScreenRect left_monitor{-1600, -200, 1600, 900};
    f.reset();
    EXPECT_EQ(f.place(5, at(-2000, 900), left_monitor), std::make_pair(-1600, 699));
}

}  // namespace
}  // namespace kelmtor
