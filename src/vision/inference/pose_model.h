#pragma once

#include <opencv2/core.hpp>
#include <optional>
#include <vector>

#include "vision/hand_results.h"
#include "vision/inference/inference_model.h"
#include "vision/inference/normalized_rect.h"

namespace kelmtor {

struct PoseOptions {
    int model_complexity = 1;  // 0 lite, 1 full landmark model
    float min_detection_confidence = 0.5f;
    float min_tracking_confidence = 0.5f;
};

// The body landmarks of one person, present exactly when a person was found.
struct PoseResults {
    std::optional<std::vector<NormalizedLandmark>> pose_landmarks;  // 33 points
};

// The body-pose model in video mode: the pose detector finds a person, the
// landmark model follows them from the region their last landmarks give, and
// the detector runs again when the person is lost. Throws ModelError at
// construction; `process` throws on an inference failure.
class PoseModel {
  public:
    explicit PoseModel(const PoseOptions& options = {});

    PoseResults process(const cv::Mat& rgb);
    void reset() { region_.reset(); }
    long detector_runs() const { return detector_runs_; }

  private:
    std::optional<NormalizedRect> detect(const cv::Mat& rgb);

    PoseOptions options_;
    InferenceModel detector_;
    InferenceModel landmarks_;
    std::optional<NormalizedRect> region_;
    long detector_runs_ = 0;
};

}  // namespace kelmtor
