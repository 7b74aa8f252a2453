#pragma once

#include <opencv2/core.hpp>
#include <utility>

#include "vision/inference/detection.h"
#include "vision/inference/normalized_rect.h"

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

// Maps points a model found in its input tensor back to the whole picture: the
// letterbox removed, the region's rotation and placement undone.
class RegionProjection {
  public:
    RegionProjection(const NormalizedRect& region, const Letterbox& pad, int tensor_size);
    // A tensor point (pixels of the tensor) as normalised picture coordinates.
    std::pair<float, float> project(float tensor_x, float tensor_y) const;
    // The share of the tensor's width that the picture's region fills.
    float width_scale() const { return sx_; }

  private:
    NormalizedRect region_;
    Letterbox pad_;
    float size_;
    float sx_;
    float sy_;
    float cos_;
    float sin_;
};

}  // namespace kelmtor
