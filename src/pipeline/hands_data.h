#pragma once

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "vision/landmark_map.h"

namespace kelmtor {

// One detected hand of a pass: which side the tracker says it is, its
// (smoothed) landmarks in display-frame pixels, and its index fingertip as the
// hand model placed it, unsmoothed, to a fraction of a pixel (when known).
struct HandEntry {
    bool is_left = true;
    LandmarkMap lm;
    std::optional<PrecisePoint> raw_fingertip = std::nullopt;
    // Why the hand's poses may not act in this pass (HandGuard), or nothing;
    // its size (GestureRecognizer::hand_size) and the speed of its palm in
    // hand sizes a second (nothing on the first pass that sees it).
    std::optional<std::string> held_back = std::nullopt;
    double size = 0.0;
    std::optional<double> speed = std::nullopt;
};

// The hands of one pass in the tracker's detection order.
using HandsData = std::vector<HandEntry>;

// The first left hand and the first right hand of a pass (null when missing).
inline std::pair<const LandmarkMap*, const LandmarkMap*> first_of_each_side(
    const HandsData& hands) {
    const LandmarkMap* left = nullptr;
    const LandmarkMap* right = nullptr;
    for (const auto& hand : hands) {
        if (hand.is_left && !left) left = &hand.lm;
        if (!hand.is_left && !right) right = &hand.lm;
    }
    return {left, right};
}

}  // namespace kelmtor
