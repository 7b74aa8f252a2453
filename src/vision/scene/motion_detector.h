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
//
// While nobody asks for the result (a hand is being tracked), `remember`
// only keeps the frame's grey picture in the history; blurring waits until a
// comparison needs it, so the answers are the same as if every frame had been
// compared.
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
    // Adds the frame to the history without comparing.
    void remember(const cv::Mat& frame);

    const int blur_size;
    const int threshold;
    const int min_area;
    static constexpr std::size_t frame_delay = 5;

  private:
    struct Entry {
        cv::Mat grey;
        cv::Mat blurred;  // empty until needed
    };
    // Adds the frame; true when the history is full and the sizes agree.
    bool push(const cv::Mat& frame);
    const cv::Mat& blurred(Entry& entry) const;

    std::deque<Entry> frame_buffer_;  // oldest first
};

}  // namespace kelmtor
