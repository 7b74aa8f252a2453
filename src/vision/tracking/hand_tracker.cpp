/*
 * Puts one mutex around a hand model and its smoother, so that a change of mode, a reset and a
 * frame take turns. A frame goes through `model()`, which builds the model if there is none, and
 * the landmarks it returns are smoothed in place before they are handed back. Whatever makes the
 * model forget its hands also clears the smoother, so new hands are not blended with old ones. The
 * static functions turn normalised landmarks into pixels and use no tracker state.
 */
#include "vision/tracking/hand_tracker.h"

#include <opencv2/imgproc.hpp>

namespace kelmtor {
namespace {

class RealHandModel final : public HandModel {
  public:
    explicit RealHandModel(const HandsOptions& options) : model_(options) {}
    HandResults process(const cv::Mat& rgb, const SearchArea& search) override {
        return model_.process(rgb, search);
    }
    void reset() override { model_.reset(); }

  private:
    HandsModel model_;
};

}  // namespace

HandModelFactory default_hand_model_factory() {
    return [](const HandsOptions& options) { return std::make_unique<RealHandModel>(options); };
}

HandTracker::HandTracker(int model_complexity, float min_detection_confidence,
                         float min_tracking_confidence, HandModelFactory factory)
    : factory_(std::move(factory)),
      options_{1, model_complexity, min_detection_confidence, min_tracking_confidence} {}

void HandTracker::set_mode(bool two_hands) {
    const int hands = two_hands ? 2 : 1;
    std::lock_guard lock(mutex_);
    if (hands != options_.max_num_hands) {
        hands_.reset();  // the old model is closed before the new one is built
        // Takes effect with the next build, as `model()` passes these options to the factory.
        options_.max_num_hands = hands;
    } else if (hands_) {
        hands_->reset();
    }
    smoother_.clear();
}

void HandTracker::load() {
    std::lock_guard lock(mutex_);
    model();
}

HandModel& HandTracker::model() {
    // If the factory throws, `hands_` stays null and the next call tries again.
    if (!hands_) hands_ = factory_(options_);
    return *hands_;
}

int HandTracker::max_num_hands() const {
    std::lock_guard lock(mutex_);
    return options_.max_num_hands;
}

HandResults HandTracker::process(const cv::Mat& rgb, const SearchArea& search) {
    // Held for the whole model run: a `set_mode` from another thread waits until the frame is
    // done.
    std::lock_guard lock(mutex_);
    HandResults results = model().process(rgb, search);
    smoother_.apply(results);
    return results;
}

void HandTracker::reset() {
    std::lock_guard lock(mutex_);
    if (hands_) hands_->reset();
    smoother_.clear();
}

LandmarkSmoother::History HandTracker::prev_landmarks() const {
    std::lock_guard lock(mutex_);
    return smoother_.prev_landmarks();
}

bool HandTracker::has_prev_landmarks() const {
    std::lock_guard lock(mutex_);
    return !smoother_.prev_landmarks().empty();
}

void HandTracker::draw_landmarks(cv::Mat& image, const HandLandmarks& hand, cv::Size frame,
                                 cv::Point origin, int line_type) {
    // Scales to the full frame first, then shifts: x 0.5 in a 640-wide frame is 320, and with an
    // origin at 300 it lands in column 20 of `image`.
    const auto at = [&](int i) {
        return cv::Point(static_cast<int>(hand[i].x * static_cast<float>(frame.width)),
                         static_cast<int>(hand[i].y * static_cast<float>(frame.height))) -
               origin;
    };
    const cv::Scalar white(255, 255, 255);
    for (const auto& [a, b] : HAND_CONNECTIONS) cv::line(image, at(a), at(b), white, 2, line_type);
    cv::line(image, at(1), at(5), white, 2, line_type);
    // Drawn after the lines, so the dots cover their ends.
    for (int i = 0; i < 21; ++i) cv::circle(image, at(i), 5, white, cv::FILLED, line_type);
}

LandmarkMap HandTracker::extract_landmarks(const HandLandmarks& hand, int width, int height) {
    LandmarkMap map;
    for (int i = 0; i < 21; ++i) {
        // Truncated, not rounded or clamped: x 0.999 of 640 gives 639, and a landmark outside the
        // picture at 1.25 gives 800.
        map[i] = {static_cast<int>(hand[i].x * static_cast<float>(width)),
                  static_cast<int>(hand[i].y * static_cast<float>(height))};
    }
    return map;
}

}  // namespace kelmtor
