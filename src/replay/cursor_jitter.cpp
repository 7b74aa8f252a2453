/*
 * Collects the cursor's moves at rest in a list and works percentiles out of a sorted copy on
 * request.
 */
#include "replay/cursor_jitter.h"

#include <algorithm>
#include <cmath>

namespace kelmtor {

void CursorJitter::frame(const std::optional<Placement>& placement) {
    if (placement && last_) {
        const double tip = std::hypot(placement->fingertip.x - last_->fingertip.x,
                                      placement->fingertip.y - last_->fingertip.y);
        if (tip < kRestPixels) {
            moves_.push_back(std::hypot(placement->cursor.first - last_->cursor.first,
                                        placement->cursor.second - last_->cursor.second));
        }
    }
    // An empty placement is stored too, so no move is measured across a gap.
    last_ = placement;
}

std::optional<double> CursorJitter::percentile(double p) const {
    if (moves_.empty()) return std::nullopt;
    std::vector<double> sorted = moves_;
    std::sort(sorted.begin(), sorted.end());
    // The rank may fall between two samples: with 5 of them and p = 0.95 it is 3.8, four fifths of
    // the way from sorted[3] to sorted[4].
    const double rank = p * static_cast<double>(sorted.size() - 1);
    const auto lo = static_cast<std::size_t>(std::floor(rank));
    const auto hi = static_cast<std::size_t>(std::ceil(rank));
    return sorted[lo] + (sorted[hi] - sorted[lo]) * (rank - static_cast<double>(lo));
}

}  // namespace kelmtor
