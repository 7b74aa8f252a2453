#pragma once

#include <array>

namespace kelmtor {

// One landmark of a hand in display-frame pixels: x to the right of the
// mirrored picture, y downwards. Points may lie slightly outside the frame.
struct LandmarkPoint {
    int x = 0;
    int y = 0;
    friend bool operator==(const LandmarkPoint&, const LandmarkPoint&) = default;
};

// A point in display-frame pixels to a fraction of a pixel.
struct PrecisePoint {
    double x = 0;
    double y = 0;
    friend bool operator==(const PrecisePoint&, const PrecisePoint&) = default;
};

// One hand: the 21 landmarks by id, in the hand model's numbering (0 wrist;
// 1-4 thumb, 5-8 index, 9-12 middle, 13-16 ring, 17-20 little finger, each
// from its base to its tip). Every id is always present.
using LandmarkMap = std::array<LandmarkPoint, 21>;

}  // namespace kelmtor
