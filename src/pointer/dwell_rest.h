#pragma once

#include <optional>
#include <utility>

namespace kelmtor {

// When a point comes to rest: a rest begins where the point stops moving and
// is broken by the point leaving `radius` or by a frame without it. A rest
// that lasts `seconds` is over once; after it, or when the point first
// appears, the point must move out of the radius before the next rest begins,
// so that a point held still counts once.
class DwellRest {
  public:
    using Point = std::pair<double, double>;

    void set(double seconds, double radius) {
        seconds_ = seconds;
        radius_ = radius;
    }
    double seconds() const { return seconds_; }
    double radius() const { return radius_; }

    // One frame at `now` (seconds): where the point is (nothing: not there),
    // and whether something else that counts as the rest's end happened
    // (the point must move before the next rest). True when a rest lasted.
    bool update(std::optional<Point> at, bool interrupted, double now);
    // Forgets the point: it must move again before a rest begins.
    void reset();

    // How far the running rest has come (0 to 1), and where the point rests.
    std::optional<double> progress() const;
    std::optional<Point> resting_at() const { return anchor_; }
    // How long the last rest that was over had lasted.
    double lasted() const { return lasted_; }
    // Whether a rest may begin (the point has moved since the last one).
    bool armed() const { return armed_; }

  private:
    bool within(Point a, Point b) const;

    double seconds_ = 1.0;
    double radius_ = 12.0;
    bool armed_ = false;
    // Where the point must leave the radius of before a rest may begin.
    std::optional<Point> origin_;
    std::optional<Point> anchor_;
    double since_ = 0.0;
    double now_ = 0.0;
    double lasted_ = 0.0;
};

}  // namespace kelmtor
