/*
 * Measures each detected hand's size and palm speed and notes in its entry the reason it may not
 * act, or none. For each side one track carries palm position, time and start of steadiness from
 * pass to pass; the comparison with the last pass comes first, then the track is updated, then the
 * tests run.
 */
#include "pipeline/hand_guard.h"

#include <cmath>
#include <cstdio>

#include "gestures/gesture_recognizer.h"

namespace kelmtor {
namespace {

// A hand not seen for this long is a new hand when it comes back.
constexpr double kGap = 0.5;

std::string figure(const char* format, double value) {
    char text[32];
    std::snprintf(text, sizeof text, format, value);
    return text;
}

}  // namespace

HandGuardSettings HandGuardSettings::from(const Settings& settings) {
    HandGuardSettings s;
    s.steady_time = settings.default_gesture_steady_time;
    s.steady_speed = settings.default_gesture_steady_speed;
    s.min_hand_size = settings.default_gesture_min_hand_size;
    s.max_hand_size = settings.default_gesture_max_hand_size;
    s.whole_hand = settings.default_gesture_whole_hand;
    s.tap_after_pointing = settings.default_gesture_tap_after_pointing;
    return s;
}

// The speed limit can keep its default: with a steady time of zero the elapsed time is never below
// it, so speed holds nothing back.
HandGuardSettings HandGuardSettings::off() {
    HandGuardSettings s;
    s.steady_time = 0.0;
    s.min_hand_size = 0.0;
    s.max_hand_size = 10.0;
    s.whole_hand = false;
    s.tap_after_pointing = 60.0;
    return s;
}

void HandGuard::forget() {
    left_ = {};
    right_ = {};
}

void HandGuard::assess(HandsData& hands, double now, cv::Size display) {
    bool left_done = false, right_done = false;
    for (auto& hand : hands) {
        bool& done = hand.is_left ? left_done : right_done;
        if (!done) {
            follow(hand.is_left ? left_ : right_, hand, now, display);
            done = true;
        } else {
            // A second hand of the same side: followed by nobody, never steady.
            Track fresh;
            follow(fresh, hand, now, display);
        }
    }
    // A side with no hand in this pass loses its track at once, so its next hand starts its steady
    // time anew however short the absence.
    if (!left_done) left_ = {};
    if (!right_done) right_ = {};
}

void HandGuard::follow(Track& track, HandEntry& hand, double now, cv::Size display) const {
    const LandmarkMap& lm = hand.lm;
    double x = 0.0, y = 0.0;
    for (const int id : {0, 5, 9, 13, 17}) {
        x += lm[id].x / 5.0;
        y += lm[id].y / 5.0;
    }
    const double size = GestureRecognizer::hand_size(lm);
    hand.size = size;
    const double dt = now - track.time;
    // A dt of zero or less also restarts the track, which keeps it out of the division below.
    if (!track.seen || dt <= 0.0 || dt > kGap) {
        track.steady_since = now;
        hand.speed.reset();
    } else {
        // Dividing by the hand's size makes near and far hands comparable. A palm of size 100 px
        // that moves 30 px in 0.1 s has speed 3, which restarts the steady time at the default
        // limit of 1.
        const double speed = std::hypot(x - track.x, y - track.y) / dt / std::max(size, 1.0);
        hand.speed = speed;
        if (speed >= settings_.steady_speed) track.steady_since = now;
    }
    track.seen = true;
    track.x = x;
    track.y = y;
    track.time = now;

    hand.held_back.reset();
    bool inside = true;
    if (settings_.whole_hand) {
        for (const auto& p : lm) {
            inside = inside && p.x >= 0 && p.y >= 0 && p.x < display.width && p.y < display.height;
        }
    }
    const double least = settings_.min_hand_size * display.height;
    const double most = settings_.max_hand_size * display.height;
    // The first test that fails gives the reason, so a hand both too small and moving is reported
    // as far away.
    if (!inside) {
        hand.held_back = "partly outside the picture";
    } else if (size < least) {
        hand.held_back = "far from the camera (" + std::to_string(std::lround(size)) +
                         " px, under " + std::to_string(std::lround(least)) + ")";
    } else if (size > most) {
        hand.held_back = "reaching toward the camera (" + std::to_string(std::lround(size)) +
                         " px, over " + std::to_string(std::lround(most)) + ")";
    } else if (now - track.steady_since < settings_.steady_time) {
        hand.held_back = hand.speed && *hand.speed >= settings_.steady_speed
                             ? "moving (" + figure("%.1f", *hand.speed) + " hand sizes a second)"
                             : "not yet steady for " + figure("%g", settings_.steady_time) + " s";
    }
}

}  // namespace kelmtor
