#pragma once

#include <functional>
#include <memory>
#include <mutex>
#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>

#include "vision/hand_results.h"
#include "vision/inference/hands_model.h"
#include "vision/landmark_map.h"
#include "vision/tracking/landmark_smoother.h"

namespace kelmtor {

// What the tracker needs of a hand model: one frame in, the hands out.
class HandModel {
  public:
    virtual ~HandModel() = default;
    virtual HandResults process(const cv::Mat& rgb, const SearchArea& search) = 0;
    // Forgets the hands being followed.
    virtual void reset() {}
};

// Builds the hand model for the given options (the real one by default;
// tests hand in stand-ins).
using HandModelFactory = std::function<std::unique_ptr<HandModel>(const HandsOptions&)>;
HandModelFactory default_hand_model_factory();

// The hand model with the first smoothing layer, the skeleton drawing for the
// preview and the conversion of a hand to display-frame pixels. `process` runs
// on the vision worker; `set_mode` may come from the user-interface thread: the
// two never overlap. The model is built when it is first needed (`load` or the
// first `process`), once, and again only after the number of hands changed.
class HandTracker {
  public:
    // A new palm needs a detection score of 0.6; a followed hand is kept while
    // the landmark model's presence stays at 0.5 or more (the hand model's own
    // default, as `kelmtor-track` runs it): at 0.6 the program dropped the
    // soft, small hands of ordinary webcams that the model still follows
    // (of 31 frames with a hand in a defocused 640x480 clip, 3 were kept).
    static constexpr float kDetectionConfidence = 0.6f;
    static constexpr float kTrackingConfidence = 0.5f;

    explicit HandTracker(int model_complexity = 1,
                         float min_detection_confidence = kDetectionConfidence,
                         float min_tracking_confidence = kTrackingConfidence,
                         HandModelFactory factory = default_hand_model_factory());

    // At most 2 hands (or 1); empties the history. A model built for the other
    // number is closed at once and its successor built when next needed.
    void set_mode(bool two_hands);
    // Builds the model now unless it is built (to find a missing or broken
    // model file at start); throws what the model's construction throws.
    void load();
    // Runs the model on an RGB picture and smooths the hands it finds; new
    // hands are looked for only in the search area.
    HandResults process(const cv::Mat& rgb, const SearchArea& search = std::nullopt);
    // Forgets the hands being followed and the smoothing history.
    void reset();
    // True when the last processed frame had at least one hand.
    bool has_prev_landmarks() const;
    // The smoothing history by hand position, and the weight of a new measurement.
    LandmarkSmoother::History prev_landmarks() const;
    float alpha() const { return LandmarkSmoother::kAlpha; }

    static void draw_landmarks(cv::Mat& image, const HandLandmarks& hand) {
        draw_landmarks(image, hand, image.size(), cv::Point(), cv::LINE_8);
    }
    // The same into `image` that holds the part of a `frame`-sized picture
    // from `origin` on (drawing outside it is cut off), with OpenCV's `line_type`.
    static void draw_landmarks(cv::Mat& image, const HandLandmarks& hand, cv::Size frame,
                               cv::Point origin, int line_type);
    static LandmarkMap extract_landmarks(const HandLandmarks& hand, int width, int height);

    int model_complexity() const { return options_.model_complexity; }
    float min_detection_confidence() const { return options_.min_detection_confidence; }
    float min_tracking_confidence() const { return options_.min_tracking_confidence; }
    int max_num_hands() const;

  private:
    HandModelFactory factory_;
    HandsOptions options_;
    mutable std::mutex mutex_;
    std::unique_ptr<HandModel> hands_;
    LandmarkSmoother smoother_;

    HandModel& model();  // built on first use; the mutex is held
};

}  // namespace kelmtor
