/*
 * Rounds each duration to a step and counts it in that step's bin; percentiles are found by
 * walking the bins upwards until enough samples are covered.
 */
#include "pipeline/stats/duration_histogram.h"

#include <algorithm>
#include <cmath>

namespace kelmtor {

void DurationHistogram::add(double milliseconds) {
    if (!std::isfinite(milliseconds)) return;
    // 12.34 ms lands in bin 123 and reads back as 12.3 ms; negative durations count as 0.
    const double step = std::round(std::max(0.0, milliseconds) / kStepMs);
    // Limited while still a double, since converting an oversized value to int is undefined.
    const int bin = static_cast<int>(std::min(step, static_cast<double>(kBins - 1)));
    ++bins_[static_cast<std::size_t>(bin)];
    ++count_;
}

double DurationHistogram::percentile(double p) const {
    if (count_ == 0) return 0.0;
    // The smallest step with at least ceil(p * count) samples at or below it.
    const long wanted = std::max(
        1L, static_cast<long>(std::ceil(std::clamp(p, 0.0, 1.0) * static_cast<double>(count_))));
    long seen = 0;
    for (int bin = 0; bin < kBins; ++bin) {
        seen += bins_[static_cast<std::size_t>(bin)];
        if (seen >= wanted) return bin * kStepMs;
    }
    return (kBins - 1) * kStepMs;
}

void DurationHistogram::clear() {
    if (count_ == 0) return;
    std::fill(bins_.begin(), bins_.end(), 0);
    count_ = 0;
}

}  // namespace kelmtor
