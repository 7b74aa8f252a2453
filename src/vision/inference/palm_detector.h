#pragma once

#include <opencv2/core.hpp>
#include <vector>

#include "vision/inference/detection.h"
#include "vision/inference/inference_model.h"
#include "vision/inference/normalized_rect.h"

namespace kelmtor {

// Finds palms in a whole picture: the 192x192 palm model (lite for complexity
// 0, full for 1), SSD decoding with sigmoid scores, weighted non-maximum
// suppression, letterbox removed. Each detection has 7 keypoints (0 the wrist
// centre, 2 the middle finger's knuckle).
class PalmDetector {
  public:
    PalmDetector(int model_complexity, float min_score);

    std::vector<Detection> detect(const cv::Mat& rgb);

    // The hand region a palm detection stands for: rotated upright along the
    // wrist-to-middle-knuckle line, moved towards the fingers and enlarged 2.6 times.
    static NormalizedRect hand_region(const Detection& palm, int image_width, int image_height);

    InferenceModel& model() { return model_; }

  private:
    InferenceModel model_;
    float min_score_;
};

}  // namespace kelmtor
