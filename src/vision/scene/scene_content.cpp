#include "vision/scene/scene_content.h"

#include <opencv2/imgproc.hpp>

namespace kelmtor {

bool has_visible_content(const cv::Mat& rgb) {
    if (rgb.empty()) return false;
    // Blocks of a whole number of pixels (the last few columns and rows left
    // out): averaging them is several times faster than at a fractional scale.
    const int width = std::min(64, rgb.cols);
    const int block = rgb.cols / width;
    const int height = std::max(1, rgb.rows / block);
    cv::Mat small;
    cv::resize(rgb(cv::Rect(0, 0, width * block, std::min(rgb.rows, height * block))), small,
               cv::Size(width, height), 0, 0, cv::INTER_AREA);
    cv::Mat grey = small;
    if (small.channels() == 3) cv::cvtColor(small, grey, cv::COLOR_RGB2GRAY);
    cv::Scalar mean, stddev;
    cv::meanStdDev(grey, mean, stddev);
    return stddev[0] >= 2.0;
}

}  // namespace kelmtor
