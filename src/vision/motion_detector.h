#pragma once

#include <deque>
#include <opencv2/core.hpp>
#include <optional>
#include <utility>

namespace kelmtor {

// Finds where something moves, comparing each frame with the one given four
// calls earlier: blurred grey difference, threshold, one erosion, outer
// contours; every region larger than `min_area` is filled in the mask, and the
// largest one's bounding box is returned.
class MotionDetector {
  public:
    struct Result {
        std::optional<cv::Rect> box;
        std::optional<cv::Mat> mask;  // 8-bit, the frame's size, 255 where things move
    };

    explicit MotionDetector(int blur_size = 25, int threshold = 10, int min_area = 1000)
        : blur_size(blur_size), threshold(threshold), min_area(min_area) {}

    // `frame`: RGB (three channels) or grey, 8 bits.
    Result get_largest_motion_box(const cv::Mat& frame);

    const int blur_size;
    const int threshold;
    const int min_area;
    static constexpr std::size_t frame_delay = 5;
    std::deque<cv::Mat> frame_buffer;  // blurred grey pictures, oldest first
};

}  // namespace kelmtor
