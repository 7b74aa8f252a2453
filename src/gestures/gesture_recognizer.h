#pragma once

#include <optional>
#include <string_view>

#include "vision/landmark_map.h"

namespace kelmtor {

// A point for the geometric helpers: pairs of real numbers.
struct Point2 {
    double x = 0.0;
    double y = 0.0;
    Point2() = default;
    Point2(double x_, double y_) : x(x_), y(y_) {}
    Point2(const LandmarkPoint& p) : x(p.x), y(p.y) {}  // NOLINT: implicit on purpose
};

// The shortest distance from p to the segment from a to b.
double pt_to_segment(Point2 p, Point2 a, Point2 b);

// True when the segment a1-a2 crosses the segment b1-b2 (strict orientation
// tests: collinear and touching configurations fall where the comparison puts them).
bool segments_intersect(Point2 a1, Point2 a2, Point2 b1, Point2 b2);

// Every hand-pose classifier of the program. Each looks at one hand and keeps
// no state: the same landmarks always give the same answer. Thresholds are
// either ratios of two distances of the same hand, or lengths that grow and
// shrink with the hand's own size in the picture (`hand_scale`), so that a
// pose reads the same near the camera and far from it.
class GestureRecognizer {
  public:
    // The hand's size in the picture: the diagonal of the palm,
    // sqrt(d(0, 9)^2 + d(5, 17)^2), the wrist-to-middle-knuckle length against
    // the width across the knuckles. It stays the steadiest of the palm's
    // measures while the hand turns: tilting shortens the length, turning
    // edge-on narrows the width, and each leaves the other.
    static double hand_size(const LandmarkMap& lm);
    // The hand size at which every length threshold is the figure the pose
    // tables give, in display-frame pixels: a hand at arm's length (about
    // 60 cm) before a 720p webcam with a 70-degree view, in the 1409x793
    // display frame of a 1920x1080 screen (a palm about 160 px long and 125 px
    // wide). The tables' touches fit a hand of this size: the thumb on the
    // middle finger within 50 px is about a finger's width.
    static constexpr double kReferenceHandSize = 200.0;
    // A length threshold given for the reference hand, for this hand.
    static double scaled(const LandmarkMap& lm, double reference_pixels) {
        return reference_pixels * hand_size(lm) / kReferenceHandSize;
    }

    static constexpr double kDefaultExtension = 1.1;
    static constexpr double kSpiderManExtension = 1.2;
    static constexpr double kClickPinkyExtension = 1.05;

    // Finger states.
    bool tip_past_pip(const LandmarkMap& lm, int tip, int pip, int mcp,
                      double threshold = kDefaultExtension) const;
    bool is_index_extended(const LandmarkMap& lm, double threshold = kDefaultExtension) const;
    bool is_middle_extended(const LandmarkMap& lm, double threshold = kDefaultExtension) const;
    bool is_ring_extended(const LandmarkMap& lm, double threshold = kDefaultExtension) const;
    bool is_pinky_extended(const LandmarkMap& lm, double threshold = kDefaultExtension) const;
    bool is_fist(const LandmarkMap& lm) const;
    bool is_open_palm(const LandmarkMap& lm) const;
    bool is_open_palm_spread(const LandmarkMap& lm) const;
    bool is_thumb_extended(const LandmarkMap& lm) const;
    bool is_thumb_closed(const LandmarkMap& lm) const;

    // Static poses.
    bool is_v_sign(const LandmarkMap& lm) const;
    bool is_pinky_ring_v_sign(const LandmarkMap& lm) const;
    bool is_pinky_only_extended(const LandmarkMap& lm) const;
    bool is_spider_man(const LandmarkMap& lm) const;
    bool is_spider_man_upside_down(const LandmarkMap& lm) const;
    bool is_strict_pointer(const LandmarkMap& lm) const;
    bool is_app_focus_toggle_gesture(const LandmarkMap& lm) const;
    bool is_alt_modifier(const LandmarkMap& lm) const;
    bool is_shift_modifier(const LandmarkMap& lm) const;
    bool is_alt_ctrl_modifier(const LandmarkMap& lm) const;
    bool is_alt_shift_modifier(const LandmarkMap& lm) const;
    bool is_ctrl_shift_modifier(const LandmarkMap& lm) const;
    bool is_alt_ctrl_shift_modifier(const LandmarkMap& lm) const;
    bool is_win_modifier(const LandmarkMap& lm) const;
    bool is_three_finger_open(const LandmarkMap& lm) const;
    bool is_three_finger_pinch(const LandmarkMap& lm) const;
    bool is_enter_ready_pose(const LandmarkMap& lm) const;
    bool is_enter_curled_pose(const LandmarkMap& lm) const;
    bool is_play_pause_gesture(const LandmarkMap& lm) const;
    bool is_vulcan_salute(const LandmarkMap& lm) const;

    // Clicks, with hysteresis: the engaged flag loosens the contact threshold.
    bool is_thumb_clicking(const LandmarkMap& lm, bool is_currently_clicked = false) const;
    bool is_double_click_gesture(const LandmarkMap& lm, bool is_currently_clicked = false) const;
    bool is_right_click_gesture(const LandmarkMap& lm, bool is_currently_clicked = false) const;
    bool is_thumb_index_clicking(const LandmarkMap& lm) const;

    // The thumb-only d-pad: "LEFT", "RIGHT", "UP", "DOWN", or absent when the
    // hand is not in the pose or its palm points diagonally.
    std::optional<std::string_view> get_dpad_direction(const LandmarkMap& lm) const;
    // The two halves of it: the thumb-only pose, and the direction its palm gives.
    bool is_dpad_pose(const LandmarkMap& lm) const;
    std::optional<std::string_view> dpad_sector(const LandmarkMap& lm) const;
};

}  // namespace kelmtor
