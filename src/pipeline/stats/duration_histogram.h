#pragma once

#include <cstdint>
#include <vector>

namespace kelmtor {

// Durations counted in 0.1 ms steps up to one second (longer ones count as one
// second): medians and other percentiles over any number of frames in a fixed
// amount of memory.
class DurationHistogram {
  public:
    DurationHistogram() : bins_(kBins, 0) {}

    void add(double milliseconds);
    long count() const { return count_; }
    // The duration below which the fraction `p` (0..1) of the samples lie, to
    // the step; 0 when empty.
    double percentile(double p) const;
    double median() const { return percentile(0.5); }
    void clear();

    static constexpr double kStepMs = 0.1;
    static constexpr int kBins = 10001;  // 0 .. 1000 ms

  private:
    std::vector<std::uint32_t> bins_;
    long count_ = 0;
};

}  // namespace kelmtor
