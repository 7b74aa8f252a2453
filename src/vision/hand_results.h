#pragma once

#include <array>
#include <string>
#include <vector>

namespace kelmtor {

// A landmark normalised to the picture: x, y in [0, 1] inside it (slightly
// outside possible), z a relative depth. World landmarks use metres instead.
struct NormalizedLandmark {
    float x = 0;
    float y = 0;
    float z = 0;
};

using HandLandmarks = std::array<NormalizedLandmark, 21>;

struct Classification {
    int index = 0;
    float score = 0;
    std::string label;  // "Left" or "Right", assuming a mirrored picture
};

// One frame's hands: landmarks, the parallel handedness list (the first entry
// of each is the label callers use) and world landmarks, in a stable order.
// After the tracker's smoothing, `multi_hand_landmarks` hold the smoothed
// landmarks and `multi_hand_raw_landmarks` the model's own, in the same order
// (empty before smoothing, and from sources that do not smooth).
struct HandResults {
    std::vector<HandLandmarks> multi_hand_landmarks;
    std::vector<HandLandmarks> multi_hand_raw_landmarks;
    std::vector<std::vector<Classification>> multi_handedness;
    std::vector<HandLandmarks> multi_hand_world_landmarks;

    bool empty() const { return multi_hand_landmarks.empty(); }
    std::size_t size() const { return multi_hand_landmarks.size(); }
};

// The model's published skeleton: landmark pairs joined when a hand is drawn.
inline constexpr std::array<std::pair<int, int>, 21> HAND_CONNECTIONS{{
    {0, 1},   {1, 2},   {2, 3},   {3, 4},   {0, 5},   {5, 6},   {6, 7},
    {7, 8},   {5, 9},   {9, 10},  {10, 11}, {11, 12}, {9, 13},  {13, 14},
    {14, 15}, {15, 16}, {13, 17}, {0, 17},  {17, 18}, {18, 19}, {19, 20},
}};

}  // namespace kelmtor
