#pragma once

#include <opencv2/core.hpp>

namespace kelmtor {

// The display frame is the prepared camera picture scaled up (or down) to the
// display-frame size; nothing builds it whole. Display-frame pixels map onto
// the picture by a scale per axis, and a part of the display frame is drawn
// from the picture only where and when it is shown.
class DisplayFrame {
  public:
    // `picture` stands for a display frame of `display` size (its own size
    // when `display` is empty).
    DisplayFrame(cv::Size picture, cv::Size display);

    cv::Size display() const { return display_; }
    cv::Size picture() const { return picture_; }
    // Display-frame pixels per picture pixel.
    double scale_x() const { return scale_x_; }
    double scale_y() const { return scale_y_; }
    // The picture pixels a display-frame rectangle covers (rounded outwards,
    // clamped to the picture).
    cv::Rect to_picture(const cv::Rect& display_rect) const;
    // The display-frame pixels a picture rectangle covers (rounded outwards,
    // clamped to the display frame).
    cv::Rect to_display(const cv::Rect& picture_rect) const;
    // The part `region` of the display frame drawn from `picture`: what
    // cutting it out of the whole picture scaled to the display size
    // (bilinear) gives, to within half a display pixel, for the price of
    // scaling only that part. A view of the picture when the sizes agree.
    cv::Mat region(const cv::Mat& picture, const cv::Rect& region) const;

  private:
    cv::Size picture_;
    cv::Size display_;
    double scale_x_ = 1.0;
    double scale_y_ = 1.0;
};

}  // namespace kelmtor
