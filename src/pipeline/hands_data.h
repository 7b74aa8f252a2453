#pragma once

#include <utility>
#include <vector>

#include "vision/landmark_map.h"

namespace kelmtor {

// One detected hand of a pass: which side the tracker says it is, and its
// landmarks in display-frame pixels.
struct HandEntry {
    bool is_left = true;
    LandmarkMap lm;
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
