#pragma once

#include <opencv2/core.hpp>

#include "vision/hand_results.h"
#include "vision/inference/inference_model.h"
#include "vision/inference/normalized_rect.h"

namespace kelmtor {

// The hand landmark model (224x224; lite for complexity 0, full for 1) run on
// one hand region of a picture.
class HandLandmarker {
  public:
    struct Hand {
        HandLandmarks landmarks;        // normalised to the whole picture
        HandLandmarks world_landmarks;  // metres, around the hand's centre
        float presence = 0;             // probability that a hand fills the region
        float left_score = 0;           // probability that it is a "Left" hand
    };

    explicit HandLandmarker(int model_complexity);

    Hand run(const cv::Mat& rgb, const NormalizedRect& region);

    // The region in which to look for this hand in the next frame.
    static NormalizedRect next_region(const HandLandmarks& landmarks, int image_width,
                                      int image_height);

    InferenceModel& model() { return model_; }

  private:
    InferenceModel model_;
};

}  // namespace kelmtor
