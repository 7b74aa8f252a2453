#pragma once

#include <opencv2/core.hpp>

#include "vision/detection.h"
#include "vision/normalized_rect.h"

namespace kelmtor {

struct TensorInput {
    int width;
    int height;
    float range_min;   // the value of a black pixel
    float range_max;   // the value of a white pixel
    bool zero_border;  // pad outside the picture with black; otherwise repeat the edge
};

// Cuts the rotated region `roi` out of an 8-bit RGB picture and writes it into
// a float tensor (height x width x 3, row-major) scaled to the given range. A
// region whose aspect differs from the tensor's is widened to fit, keeping the
// aspect (the returned letterbox says by how much, as fractions of the tensor).
Letterbox image_to_tensor(const cv::Mat& rgb, NormalizedRect roi, const TensorInput& input,
                          float* tensor);

}  // namespace kelmtor
