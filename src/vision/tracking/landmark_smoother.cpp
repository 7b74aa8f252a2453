/*
 * Blends each hand with the stored values at the same list position and writes the result to both
 * the frame and the history. A position seen for the first time passes unchanged and becomes the
 * start of its average.
 */
#include "vision/tracking/landmark_smoother.h"

namespace kelmtor {

void LandmarkSmoother::apply(HandResults& results) {
    results.multi_hand_raw_landmarks = results.multi_hand_landmarks;
    if (results.empty()) {
        prev_landmarks_.clear();
        return;
    }
    const int count = static_cast<int>(results.multi_hand_landmarks.size());
    for (int i = 0; i < count; ++i) {
        auto& hand = results.multi_hand_landmarks[i];
        auto found = prev_landmarks_.find(i);
        if (found == prev_landmarks_.end()) {
            std::array<Triple, 21> raw;
            for (int j = 0; j < 21; ++j) raw[j] = {hand[j].x, hand[j].y, hand[j].z};
            prev_landmarks_[i] = raw;
            continue;
        }
        auto& prev = found->second;
        const float dx = hand[0].x - prev[0][0];
        const float dy = hand[0].y - prev[0][1];
        // The limit is a squared distance: a wrist move of 0.3 gives 0.09 and the slow weight,
        // while 0.3 across and 0.2 down give 0.13 and the fast one.
        const float w = dx * dx + dy * dy > kLargeJump ? kJumpWeight : alpha_;
        for (int j = 0; j < 21; ++j) {
            auto& p = prev[j];
            p = {p[0] + w * (hand[j].x - p[0]), p[1] + w * (hand[j].y - p[1]),
                 p[2] + w * (hand[j].z - p[2])};
            hand[j] = {p[0], p[1], p[2]};
        }
    }
    // Drops positions this frame did not fill, so a hand returning there starts afresh.
    for (auto it = prev_landmarks_.begin(); it != prev_landmarks_.end();) {
        it = it->first >= count ? prev_landmarks_.erase(it) : std::next(it);
    }
}

}  // namespace kelmtor
