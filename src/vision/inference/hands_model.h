#pragma once

#include <memory>
#include <opencv2/core.hpp>
#include <optional>
#include <vector>

#include "vision/hand_results.h"
#include "vision/inference/hand_landmarker.h"
#include "vision/inference/normalized_rect.h"
#include "vision/inference/palm_detector.h"

namespace kelmtor {

// Where the model may look for hands it does not follow yet, in picture
// pixels: anywhere when absent, nowhere when empty. Followed hands are read
// wherever they go.
using SearchArea = std::optional<cv::Rect>;

struct HandsOptions {
    int max_num_hands = 1;
    int model_complexity = 1;
    float min_detection_confidence = 0.6f;
    float min_tracking_confidence = 0.6f;
};

// The hand model in video mode: palm detection finds hands, the landmark model
// follows each from the region its last landmarks give, and the palm detector
// runs again only while fewer hands than the maximum are followed. A followed
// hand is dropped when its presence falls below the tracking confidence; a new
// palm that overlaps a followed hand is ignored, and so is a palm whose
// centre lies outside the search area. Hands are always read from the whole
// picture. Hands keep their order from frame to frame. A picture with nothing
// in it gives no hand without running any model. Throws ModelError at
// construction; `process` throws on an inference failure.
class HandsModel {
  public:
    explicit HandsModel(const HandsOptions& options);

    HandResults process(const cv::Mat& rgb, const SearchArea& search = std::nullopt);
    // Forgets the hands being followed (a still picture, or a new video).
    void reset() { regions_.clear(); }

    const HandsOptions& options() const { return options_; }
    // How many times the palm detector ran (tracking skips it).
    long detector_runs() const { return detector_runs_; }

  private:
    HandsOptions options_;
    PalmDetector palms_;
    HandLandmarker landmarker_;
    std::vector<NormalizedRect> regions_;  // where the followed hands are expected
    long detector_runs_ = 0;
};

}  // namespace kelmtor
