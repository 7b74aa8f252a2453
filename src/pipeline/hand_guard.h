#pragma once

#include <opencv2/core.hpp>
#include <optional>
#include <string>

#include "core/settings.h"
#include "pipeline/hands_data.h"

namespace kelmtor {

// When a hand's poses may act. People move their hands all day without
// meaning a command: a pose acts only from a hand held steady for a moment,
// wholly in the picture and near enough to be the user's.
struct HandGuardSettings {
    // The hand's palm must have moved less than `steady_speed` hand sizes a
    // second for the last `steady_time` seconds.
    double steady_time = 0.25;
    double steady_speed = 1.0;
    // A hand smaller than this share of the display frame's height (the
    // palm's diagonal) is someone else's, farther away.
    double min_hand_size = 0.06;
    // A hand larger than this share (reaching toward the camera) acts on nothing.
    double max_hand_size = 0.6;
    // A hand with a landmark outside the picture (its poses there are the
    // model's guesses) acts on nothing.
    bool whole_hand = true;
    // A thumb touch clicks only when the pointer hand pointed (the index out,
    // the middle finger not) within this many seconds before it.
    double tap_after_pointing = 0.5;

    // From the settings (`gesture_steady_time`, `gesture_steady_speed`,
    // `gesture_min_hand_size`, `gesture_max_hand_size`, `gesture_whole_hand`,
    // `gesture_tap_after_pointing`).
    static HandGuardSettings from(const Settings& settings);
    // Every hand may act at once, as it may with every test switched off.
    static HandGuardSettings off();
};

// Tells, pass by pass, which hands may act and why the others may not
// (`HandEntry::held_back`). It follows the first hand of each side from pass
// to pass; a hand seen for the first time, or again after a gap, starts its
// steady time anew.
class HandGuard {
  public:
    void set_settings(const HandGuardSettings& settings) { settings_ = settings; }
    const HandGuardSettings& settings() const { return settings_; }

    // `now`: monotonic seconds; `display`: the display frame the landmarks are in.
    void assess(HandsData& hands, double now, cv::Size display);
    // A pass without hands: every hand starts again.
    void forget();

  private:
    struct Track {
        bool seen = false;
        double x = 0.0, y = 0.0;  // the palm's centre
        double time = 0.0;
        double steady_since = 0.0;
    };
    void follow(Track& track, HandEntry& hand, double now, cv::Size display) const;

    HandGuardSettings settings_;
    Track left_, right_;
};

}  // namespace kelmtor
