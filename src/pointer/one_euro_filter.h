#pragma once

namespace kelmtor {

// The One Euro filter: a first-order low-pass filter whose cut-off frequency
// rises with the signal's speed, so a still hand gives a steady cursor and a
// fast hand a cursor with little lag. The first sample is given at construction
// and not filtered; a sample whose time does not advance passes through
// unchanged and leaves the state alone.
class OneEuroFilter {
  public:
    OneEuroFilter(double t0, double x0, double dx0 = 0.0, double min_cutoff = 1.0,
                  double beta = 0.0, double d_cutoff = 1.0);

    // The blending weight for a time step `te` (seconds) at `cutoff` hertz.
    static double smoothing_factor(double te, double cutoff);

    // Filters the sample (t seconds, value x) and returns the filtered value.
    double operator()(double t, double x);

    double min_cutoff() const { return min_cutoff_; }
    double beta() const { return beta_; }
    double d_cutoff() const { return d_cutoff_; }
    double x_prev() const { return x_prev_; }
    double dx_prev() const { return dx_prev_; }
    double t_prev() const { return t_prev_; }

  private:
    double min_cutoff_;
    double beta_;
    double d_cutoff_;
    double x_prev_;
    double dx_prev_;
    double t_prev_;
};

}  // namespace kelmtor
