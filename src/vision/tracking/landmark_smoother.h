#pragma once

#include <array>
#include <map>

#include "vision/hand_results.h"

namespace kelmtor {

// The first smoothing layer of the hand landmarks: an exponential moving
// average per hand that gives way on large jumps. The history is kept by the
// hand's position in the frame's list, not by its handedness.
class LandmarkSmoother {
  public:
    using Triple = std::array<float, 3>;
    using History = std::map<int, std::array<Triple, 21>>;

    static constexpr float kAlpha = 0.2f;       // weight of a new measurement
    static constexpr float kJumpWeight = 0.8f;  // weight after a large wrist jump
    static constexpr float kLargeJump = 0.1f;   // squared normalised wrist move

    // Replaces the landmarks of `results` by their smoothed values, in place,
    // and keeps the model's own in `multi_hand_raw_landmarks`.
    void apply(HandResults& results);
    void clear() { prev_landmarks_.clear(); }

    const History& prev_landmarks() const { return prev_landmarks_; }
    float alpha() const { return alpha_; }

  private:
    History prev_landmarks_;
    float alpha_ = kAlpha;
};

}  // namespace kelmtor
