/*
 * Smooths one value over time by blending each sample with the previous output, weighted by the
 * smoothed speed.
 */
#include "pointer/one_euro_filter.h"

#include <cmath>
#include <numbers>

namespace kelmtor {

OneEuroFilter::OneEuroFilter(double t0, double x0, double dx0, double min_cutoff, double beta,
                             double d_cutoff)
    : min_cutoff_(min_cutoff),
      beta_(beta),
      d_cutoff_(d_cutoff),
      x_prev_(x0),
      dx_prev_(dx0),
      t_prev_(t0) {}

double OneEuroFilter::smoothing_factor(double te, double cutoff) {
    // A longer step or higher cutoff moves the weight towards 1: 1 Hz over 1/30 s gives r of about
    // 0.209 and a weight of about 0.173.
    const double r = 2.0 * std::numbers::pi * cutoff * te;
    return r / (r + 1.0);
}

double OneEuroFilter::operator()(double t, double x) {
    const double te = t - t_prev_;
    // Also keeps the division below from a zero step.
    if (te <= 0.0) return x;
    const double ad = smoothing_factor(te, d_cutoff_);
    const double dx = (x - x_prev_) / te;
    const double dx_hat = ad * dx + (1.0 - ad) * dx_prev_;
    const double cutoff = min_cutoff_ + beta_ * std::abs(dx_hat);
    const double a = smoothing_factor(te, cutoff);
    const double x_hat = a * x + (1.0 - a) * x_prev_;
    x_prev_ = x_hat;
    dx_prev_ = dx_hat;
    t_prev_ = t;
    return x_hat;
}

}  // namespace kelmtor
