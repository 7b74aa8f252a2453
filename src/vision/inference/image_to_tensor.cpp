/*
 * Carries pixels from a rotated picture region into a model's input tensor, and points from that
 * tensor back to the picture. `image_to_tensor` widens the region to the tensor's aspect and
 * returns the added margins. `RegionProjection` needs that same letterbox and the region as it was
 * before widening, and applies the inverse steps in the opposite order.
 */
#include "vision/inference/image_to_tensor.h"

#include <cmath>
#include <opencv2/imgproc.hpp>

namespace kelmtor {

Letterbox image_to_tensor(const cv::Mat& rgb, NormalizedRect roi, const TensorInput& input,
                          float* tensor) {
    const float image_w = static_cast<float>(rgb.cols);
    const float image_h = static_cast<float>(rgb.rows);
    float roi_w = roi.width * image_w;
    float roi_h = roi.height * image_h;
    Letterbox pad;
    const float tensor_aspect = static_cast<float>(input.height) / static_cast<float>(input.width);
    const float roi_aspect = roi_h / roi_w;
    // The region is too tall for the tensor, so its width grows and the margins go left and right.
    // For a region of 100x200 pixels and a square tensor the width becomes 200, and left and right
    // are (1 - 0.5) / 2 = 0.25 each. Equal aspects leave all four margins as they are.
    if (roi_aspect > tensor_aspect) {
        const float new_w = roi_h / tensor_aspect;
        pad.left = pad.right = (1.0f - roi_w / new_w) / 2.0f;
        roi_w = new_w;
    } else if (roi_aspect < tensor_aspect) {
        const float new_h = roi_w * tensor_aspect;
        pad.top = pad.bottom = (1.0f - roi_h / new_h) / 2.0f;
        roi_h = new_h;
    }
    // Corners of the region (top-left, top-right, bottom-left) in picture pixels,
    // mapped edge to edge onto the tensor: pixel centres sit half a pixel in,
    // in the picture and in the tensor alike.
    const float cx = roi.x_center * image_w - 0.5f;
    const float cy = roi.y_center * image_h - 0.5f;
    const float c = std::cos(roi.rotation);
    const float s = std::sin(roi.rotation);
    const auto corner = [&](float dx, float dy) {
        return cv::Point2f(cx + dx * c - dy * s, cy + dx * s + dy * c);
    };
    const cv::Point2f src[3] = {corner(-roi_w / 2, -roi_h / 2), corner(roi_w / 2, -roi_h / 2),
                                corner(-roi_w / 2, roi_h / 2)};
    const float right = static_cast<float>(input.width) - 0.5f;
    const float bottom = static_cast<float>(input.height) - 0.5f;
    const cv::Point2f dst[3] = {cv::Point2f(-0.5f, -0.5f), cv::Point2f(right, -0.5f),
                                cv::Point2f(-0.5f, bottom)};
    // Three pairs of corners determine an affine map. It runs from picture to tensor, the
    // direction `warpAffine` expects without its inverse flag.
    const cv::Mat transform = cv::getAffineTransform(src, dst);
    cv::Mat crop;
    cv::warpAffine(rgb, crop, transform, cv::Size(input.width, input.height), cv::INTER_LINEAR,
                   input.zero_border ? cv::BORDER_CONSTANT : cv::BORDER_REPLICATE,
                   cv::Scalar(0, 0, 0));
    // This is a view of the caller's memory, which must hold height * width * 3 floats. Its size
    // and type match what `convertTo` produces, so the values are written in place and no new
    // buffer is allocated.
    cv::Mat out(input.height, input.width, CV_32FC3, tensor);
    // Maps 0..255 linearly onto the range: for 0 to 1, a pixel of 51 becomes 0.2.
    const double scale = (input.range_max - input.range_min) / 255.0;
    crop.convertTo(out, CV_32FC3, scale, input.range_min);
    return pad;
}

// One size serves both axes, so the tensor has to be square. Sine and cosine are computed once
// here, as `project` runs for each landmark.
RegionProjection::RegionProjection(const NormalizedRect& region, const Letterbox& pad,
                                   int tensor_size)
    : region_(region),
      pad_(pad),
      size_(static_cast<float>(tensor_size)),
      sx_(1.0f - pad.left - pad.right),
      sy_(1.0f - pad.top - pad.bottom),
      cos_(std::cos(region.rotation)),
      sin_(std::sin(region.rotation)) {}

std::pair<float, float> RegionProjection::project(float tensor_x, float tensor_y) const {
    // In the crop, letterbox removed, centred on the region.
    const float x = (tensor_x / size_ - pad_.left) / sx_ - 0.5f;
    const float y = (tensor_y / size_ - pad_.top) / sy_ - 0.5f;
    // The rotation works in units of the region's sides, so a rotated region must be square in
    // pixels, as `transform_rect` makes it with `square_long` and equal scales. Nothing is
    // clamped: points beyond the picture's edge fall outside 0..1.
    return {(cos_ * x - sin_ * y) * region_.width + region_.x_center,
            (sin_ * x + cos_ * y) * region_.height + region_.y_center};
}

}  // namespace kelmtor
