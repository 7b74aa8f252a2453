#pragma once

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

}  // namespace kelmtor
