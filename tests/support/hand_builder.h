#pragma once

// Builds the 21 landmarks of a hand from a few readable parameters, for tests:
//
//   HandBuilder().at(320, 300).size(150).rotate(20)
//       .fingers({Finger::index, Finger::middle}, kStraight)
//       .fingers({Finger::ring, Finger::pinky}, kCurled)
//       .thumb_tip_on(5, 6, 0.5, 10).build();      // a V sign, thumb at the index base
//
// The hand is modelled in 3D with the palm facing the camera and projected onto
// the picture: bending a joint curls the finger towards the camera, so a curled
// finger folds back over the palm as in a real fist. Size is the distance from
// the wrist to the middle knuckle in pixels; rotation turns the hand about the
// wrist clockwise on screen (0: fingers up, 90: fingers right, 180: hanging);
// rotations add up; yaw turns the palm edge-on about the hand's long axis. The default is a right
// hand seen in the mirrored picture (thumb on the left), all fingers straight.

#include <array>
#include <cmath>
#include <initializer_list>
#include <numbers>
#include <optional>

#include "gestures/gesture_recognizer.h"
#include "vision/landmark_map.h"

namespace kelmtor::test {

enum class Finger { index = 0, middle = 1, ring = 2, pinky = 3 };

// Flexion of the three joints of a finger in degrees.
struct Bend {
    double mcp = 0;
    double pip = 0;
    double dip = 0;
};

// The builder's size for a hand of the recogniser's reference size: a hand
// size (GestureRecognizer::hand_size) of 199.3 px, a hair under 200, so that
// the pose tables' length figures hold to the whole pixel for it, as they do
// for a real hand of the reference size. The default size, 150, is a hand of
// 177.5 px, whose length thresholds are 0.89 of the tables' figures.
inline constexpr double kReferenceSize = 168.4;

inline constexpr Bend kStraight{0, 0, 0};
inline constexpr Bend kCurled{90, 100, 60};  // folded into a fist
inline constexpr Bend kHalf{0, 70, 40};      // neither extended nor folded

class HandBuilder {
  public:
    HandBuilder& at(double x, double y) {
        wrist_x_ = x;
        wrist_y_ = y;
        return *this;
    }
    HandBuilder& size(double pixels) {
        size_ = pixels;
        return *this;
    }
    HandBuilder& rotate(double degrees) {
        roll_ += degrees;
        return *this;
    }
    HandBuilder& yaw(double degrees) {
        yaw_ = degrees;
        return *this;
    }
    HandBuilder& left_hand() {
        mirror_ = true;
        return *this;
    }
    HandBuilder& finger(Finger f, Bend bend) {
        bend_[static_cast<int>(f)] = bend;
        return *this;
    }
    HandBuilder& fingers(std::initializer_list<Finger> list, Bend bend) {
        for (Finger f : list) finger(f, bend);
        return *this;
    }
    // Sideways angle of a finger from the hand's long axis, degrees towards the pinky.
    HandBuilder& splay(Finger f, double degrees) {
        splay_[static_cast<int>(f)] = degrees;
        return *this;
    }
    // The thumb's angle away from the index finger in the palm plane, and how far
    // its two outer joints bend back across the palm (degrees).
    HandBuilder& thumb(double spread_degrees, double bend_degrees = 0) {
        thumb_spread_ = spread_degrees;
        thumb_bend_ = bend_degrees;
        thumb_tip_.reset();
        return *this;
    }
    // Puts the thumb tip at a picture point (the thumb's last joint on the line to it).
    HandBuilder& thumb_tip_at(Point2 p) {
        thumb_tip_ = p;
        segment_tip_.reset();
        return *this;
    }
    // Puts the thumb tip beside the segment from landmark a to landmark b of the
    // finished hand: at fraction t along it, `offset` pixels to the side (positive:
    // to the right of the direction a -> b as seen on screen; a left hand is the
    // mirror image, so there positive is to the left).
    HandBuilder& thumb_tip_on(int a, int b, double t, double offset) {
        segment_tip_ = SegmentTip{a, b, t, offset};
        thumb_tip_.reset();
        return *this;
    }

    LandmarkMap build() const {
        LandmarkMap lm{};
        lm[0] = place(0, 0);
        for (int f = 0; f < 4; ++f) build_finger(lm, f);
        build_thumb(lm);
        std::optional<Point2> tip = thumb_tip_;
        if (segment_tip_) {
            const Point2 a = lm[segment_tip_->a];
            const Point2 b = lm[segment_tip_->b];
            const double len = std::hypot(b.x - a.x, b.y - a.y);
            const double nx = len > 0 ? -(b.y - a.y) / len : 0.0;
            const double ny = len > 0 ? (b.x - a.x) / len : 0.0;
            const double offset = mirror_ ? -segment_tip_->offset : segment_tip_->offset;
            tip = Point2{a.x + segment_tip_->t * (b.x - a.x) + offset * nx,
                         a.y + segment_tip_->t * (b.y - a.y) + offset * ny};
        }
        if (tip) {
            const Point2 mcp = lm[2];
            const double dx = tip->x - mcp.x;
            const double dy = tip->y - mcp.y;
            const double len = std::hypot(dx, dy);
            const double back = len > 0 ? std::min(0.25 * size_, 0.5 * len) / len : 0.0;
            lm[4] = round_point(tip->x, tip->y);
            lm[3] = round_point(tip->x - dx * back, tip->y - dy * back);
        }
        return lm;
    }

  private:
    struct SegmentTip {
        int a;
        int b;
        double t;
        double offset;
    };

    static LandmarkPoint round_point(double x, double y) {
        return {static_cast<int>(std::lround(x)), static_cast<int>(std::lround(y))};
    }

    // A point of the hand model (palm units, x right, y towards the fingers, z
    // towards the camera) in picture pixels.
    LandmarkPoint place(double x, double y, double z = 0) const {
        const double yaw = yaw_ * std::numbers::pi / 180.0;
        double hx = x * std::cos(yaw) - z * std::sin(yaw);
        if (mirror_) hx = -hx;
        const double px = hx * size_;
        const double py = -y * size_;
        const double roll = roll_ * std::numbers::pi / 180.0;
        return round_point(wrist_x_ + px * std::cos(roll) - py * std::sin(roll),
                           wrist_y_ + px * std::sin(roll) + py * std::cos(roll));
    }

    void build_finger(LandmarkMap& lm, int f) const {
        static constexpr std::array<std::array<double, 2>, 4> kKnuckle{
            {{-0.30, 0.95}, {-0.08, 1.0}, {0.13, 0.95}, {0.32, 0.85}}};
        static constexpr std::array<std::array<double, 3>, 4> kBones{
            {{0.45, 0.27, 0.22}, {0.50, 0.31, 0.23}, {0.46, 0.29, 0.22}, {0.36, 0.21, 0.19}}};
        const double splay = splay_[f] * std::numbers::pi / 180.0;
        const double ux = std::sin(splay);
        const double uy = std::cos(splay);
        double x = kKnuckle[f][0];
        double y = kKnuckle[f][1];
        double z = 0;
        const int base = 5 + 4 * f;
        lm[base] = place(x, y, z);
        const double joints[3] = {bend_[f].mcp, bend_[f].pip, bend_[f].dip};
        double theta = 0;
        for (int bone = 0; bone < 3; ++bone) {
            theta += joints[bone] * std::numbers::pi / 180.0;
            const double along = std::cos(theta) * kBones[f][bone];
            x += along * ux;
            y += along * uy;
            z += std::sin(theta) * kBones[f][bone];
            lm[base + 1 + bone] = place(x, y, z);
        }
    }

    void build_thumb(LandmarkMap& lm) const {
        static constexpr double kBones[3] = {0.35, 0.30, 0.25};
        double x = -0.20;
        double y = 0.25;
        lm[1] = place(x, y);
        double angle =
            thumb_spread_ * std::numbers::pi / 180.0;  // from the long axis, towards the thumb side
        for (int bone = 0; bone < 3; ++bone) {
            if (bone > 0) angle -= thumb_bend_ * std::numbers::pi / 180.0;
            x += -std::sin(angle) * kBones[bone];
            y += std::cos(angle) * kBones[bone];
            lm[2 + bone] = place(x, y);
        }
    }

    double wrist_x_ = 320;
    double wrist_y_ = 300;
    double size_ = 150;
    double roll_ = 0;
    double yaw_ = 0;
    bool mirror_ = false;
    std::array<Bend, 4> bend_{kStraight, kStraight, kStraight, kStraight};
    std::array<double, 4> splay_{-8, -2, 4, 10};
    double thumb_spread_ = 45;
    double thumb_bend_ = 0;
    std::optional<Point2> thumb_tip_;
    std::optional<SegmentTip> segment_tip_;
};

}  // namespace kelmtor::test
