/*
 * Decides when a point has rested long enough, using two places: origin_, which the point must
 * leave to arm, and anchor_, where the running rest began.
 */
#include "pointer/dwell_rest.h"

#include <algorithm>

namespace kelmtor {

void DwellRest::reset() {
    armed_ = false;
    origin_.reset();
    anchor_.reset();
}

bool DwellRest::within(Point a, Point b) const {
    const double dx = a.first - b.first, dy = a.second - b.second;
    // The edge counts as inside: at radius 12, an offset of (12, 0) is within, (9, 8) is not, as
    // 145 > 144.
    return dx * dx + dy * dy <= radius_ * radius_;
}

std::optional<double> DwellRest::progress() const {
    if (!armed_ || !anchor_) return std::nullopt;
    return std::clamp((now_ - since_) / std::max(seconds_, 1e-9), 0.0, 1.0);
}

bool DwellRest::update(std::optional<Point> at, bool interrupted, double now) {
    now_ = now;
    if (interrupted || !at) {
        if (interrupted) {
            // A frame that merely lacks the point skips this and stays armed, so a rest can begin
            // as soon as the point returns.
            armed_ = false;
            origin_ = at ? at : anchor_;
        }
        anchor_.reset();
        return false;
    }
    if (!armed_) {
        if (!origin_) origin_ = at;
        if (within(*at, *origin_)) return false;
        armed_ = true;
    }
    if (!anchor_ || !within(*at, *anchor_)) {
        anchor_ = at;
        since_ = now_;
        return false;
    }
    if (now_ - since_ < seconds_) return false;
    lasted_ = now_ - since_;
    armed_ = false;
    // Taken before anchor_ is cleared: the point must now leave the place where it just rested.
    origin_ = anchor_;
    anchor_.reset();
    return true;
}

}  // namespace kelmtor
