/*
 * Checks a low-pass filter for a moving value against numbers worked out by hand, then by its
 * effect on noise and on speed. Each call takes a time and a sample, smooths the speed since the
 * last call, raises the cutoff by beta times that speed and moves the output part of the way to
 * the sample. The state carries over between calls, so times must increase for a sample to be
 * filtered.
 */
#include "pointer/one_euro_filter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>

namespace kelmtor {
namespace {

TEST(OneEuroFilter, FirstStepWithTheDefaults) {
    OneEuroFilter f(0.0, 0.0);
    // With 2 pi x 1.0 x 0.1 = 0.628319, the weight is 0.628319 / 1.628319 = 0.385870. The output
    // covers that share of the step to 10, and the speed that share of 10 / 0.1 = 100.
    EXPECT_NEAR(OneEuroFilter::smoothing_factor(0.1, 1.0), 0.385870, 1e-6);
    EXPECT_NEAR(f(0.1, 10.0), 3.858695, 1e-6);
    EXPECT_NEAR(f.dx_prev(), 38.5870, 1e-4);
    EXPECT_DOUBLE_EQ(f.t_prev(), 0.1);
}

TEST(OneEuroFilter, FirstStepWithTheCursorsBeta) {
    OneEuroFilter f(0.0, 0.0, 0.0, 1.0, 0.1);
    const double cutoff = 1.0 + 0.1 * 38.5870;
    EXPECT_NEAR(cutoff, 4.858695, 1e-5);
    EXPECT_NEAR(OneEuroFilter::smoothing_factor(0.1, cutoff), 0.753258, 1e-6);
    EXPECT_NEAR(f(0.1, 10.0), 7.532575, 1e-6);
}

TEST(OneEuroFilter, WeightAtRestAtThirtyFrames) {
    EXPECT_NEAR(OneEuroFilter::smoothing_factor(1.0 / 30.0, 1.0), 0.173171, 1e-6);
}

TEST(OneEuroFilter, TimeThatDoesNotAdvancePassesThrough) {
    OneEuroFilter f(1.0, 5.0);
    const double first = f(1.1, 10.0);
    EXPECT_EQ(f(1.1, 99.0), 99.0);
    EXPECT_EQ(f(1.05, -7.0), -7.0);
    // The next sample is filtered against the state before the two.
    OneEuroFilter reference(1.0, 5.0);
    reference(1.1, 10.0);
    EXPECT_DOUBLE_EQ(f(1.2, 12.0), reference(1.2, 12.0));
    EXPECT_GT(first, 5.0);
}

TEST(OneEuroFilter, LongPauseJumpsAlmostToTheNewValue) {
    OneEuroFilter f(0.0, 0.0);
    // After five seconds the weight is 31.416 / 32.416, about 0.969.
    EXPECT_GT(f(5.0, 100.0), 96.0);
}

// What the filter is for, measured: a still hand gives a steady cursor...
TEST(OneEuroFilter, StillNoisySignalComesOutFarSteadier) {
    std::mt19937 rng(7);
    std::normal_distribution<double> noise(0.0, 2.0);  // pixels
    OneEuroFilter f(0.0, 500.0, 0.0, 1.0, 0.1);
    double input_sq = 0, output_sq = 0;
    int n = 0;
    for (int i = 1; i <= 600; ++i) {
        const double x = 500.0 + noise(rng);
        const double y = f(i / 30.0, x);
        // The first two seconds are left out, so that the filter's start does not count.
        if (i > 60) {
            input_sq += (x - 500.0) * (x - 500.0);
            output_sq += (y - 500.0) * (y - 500.0);
            ++n;
        }
    }
    const double input_jitter = std::sqrt(input_sq / n);
    const double output_jitter = std::sqrt(output_sq / n);
    EXPECT_LT(output_jitter, 0.6 * input_jitter) << "in " << input_jitter << " out " << output_jitter;
}

// ...and a fast hand a cursor with little lag.
TEST(OneEuroFilter, SpeedRaisesTheCutoffAndCutsTheLag) {
    const auto lag = [](double beta) {
        OneEuroFilter f(0.0, 0.0, 0.0, 1.0, beta);
        double out = 0;
        for (int i = 1; i <= 30; ++i) out = f(i / 30.0, 1500.0 * i / 30.0);  // 1500 px/s
        return 1500.0 - out;
    };
    // With beta 0.1 the cutoff climbs towards 1 + 0.1 x 1500 = 151, a weight near 0.97 per frame;
    // with beta 0 it stays at 0.173.
    const double adaptive = lag(0.1);
    const double fixed = lag(0.0);
    EXPECT_GT(fixed, 200.0);  // about speed / (2 pi x 1 Hz)
    EXPECT_LT(adaptive, 0.1 * fixed) << "adaptive " << adaptive << " fixed " << fixed;
}

}  // namespace
}  // namespace kelmtor
