#include "pointer/pointer_filter.h"

#include <algorithm>
#include <cmath>

namespace kelmtor {
namespace {

constexpr double kSpeedSeconds = 0.05;   // time constant of the speed the aid reads
constexpr double kMakeUp = 0.5;          // of the hand's move, at most, to make up the offset
constexpr double kMaxOffset = 1.0 / 20;  // of the area's width

double smoothstep(double u) {
    u = std::clamp(u, 0.0, 1.0);
    return u * u * (3 - 2 * u);
}

}  // namespace

void PointerFilter::reset() {
    x_.reset();
    y_.reset();
}

std::pair<int, int> PointerFilter::place(double t, PrecisePoint target, const ScreenRect& area) {
    const double left = area.x, top = area.y;
    const double right = area.x + area.width - 1.0, bottom = area.y + area.height - 1.0;
    const auto inside = [&](PrecisePoint p) {
        return PrecisePoint{std::clamp(p.x, left, std::max(left, right)),
                            std::clamp(p.y, top, std::max(top, bottom))};
    };
    const PointerFilterSettings& s = settings_;
    if (!running()) {
        x_.emplace(t, target.x, 0.0, s.min_cutoff, s.beta, s.d_cutoff);
        y_.emplace(t, target.y, 0.0, s.min_cutoff, s.beta, s.d_cutoff);
        filtered_ = target;
        t_ = t;
        speed_ = 0;
        offset_ = {};
        gain_ = 1;
        const PrecisePoint p = inside(target);
        shown_ = {static_cast<int>(std::lround(p.x)), static_cast<int>(std::lround(p.y))};
        return shown_;
    }

    const double te = t - t_;
    PrecisePoint f = filtered_;
    if (te > 0) {
        f = {(*x_)(t, target.x), (*y_)(t, target.y)};
        const double width = std::max(1, area.width);
        const double speed = std::hypot(f.x - filtered_.x, f.y - filtered_.y) / te / width;
        speed_ += (1 - std::exp(-te / kSpeedSeconds)) * (speed - speed_);
        t_ = t;
    }
    const double dx = f.x - filtered_.x, dy = f.y - filtered_.y;
    filtered_ = f;

    // The aid: near a stop the cursor takes only part of the hand's move.
    const double moving = smoothstep((speed_ - kAidFull) / (kAidNone - kAidFull));
    gain_ = 1 - std::clamp(s.precision, 0.0, 0.9) * (1 - moving);
    offset_.x -= (1 - gain_) * dx;
    offset_.y -= (1 - gain_) * dy;
    // Moving on, the difference is made up, never faster than half the hand's move.
    const double size = std::hypot(offset_.x, offset_.y);
    const double make_up = kMakeUp * moving * std::hypot(dx, dy);
    const double limit = kMaxOffset * std::max(1, area.width);
    if (size > 0) {
        const double scale = std::min(std::max(0.0, size - make_up), limit) / size;
        offset_.x *= scale;
        offset_.y *= scale;
    }
    // Towards an edge the difference shrinks, so that the cursor reaches the
    // edge with the fingertip; it never takes the cursor beyond the other edge.
    const auto towards_edge = [](double& o, double p, double lo, double hi) {
        if (o < 0) {
            o = std::max({o, -0.5 * std::max(0.0, hi - p), -std::max(0.0, p - lo)});
        } else {
            o = std::min({o, 0.5 * std::max(0.0, p - lo), std::max(0.0, hi - p)});
        }
    };
    towards_edge(offset_.x, f.x, left, right);
    towards_edge(offset_.y, f.y, top, bottom);

    // Whole pixels, held until the place has clearly left them.
    const PrecisePoint p = inside({f.x + offset_.x, f.y + offset_.y});
    const auto hold = [&](int& shown, double v) {
        if (std::abs(v - shown) > s.hold) shown = static_cast<int>(std::lround(v));
    };
    hold(shown_.first, p.x);
    hold(shown_.second, p.y);
    return shown_;
}

}  // namespace kelmtor
