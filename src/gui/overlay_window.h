#pragma once

#include <QLabel>
#include <QWidget>
#include <opencv2/core.hpp>

namespace kelmtor {

// The small always-on-top picture that stands in for the main window while it
// is hidden: borderless, translucent (0.7), the mouse passes through it, and
// withdrawn until it is needed.
class OverlayWindow : public QWidget {
  public:
    OverlayWindow();

    // Shows the picture (RGB) near the bottom centre of the screen.
    void show_picture(const cv::Mat& rgb);
    void withdraw() { hide(); }
    bool shown() const { return isVisible(); }

  private:
    QLabel* label_;
    QSize last_size_;
};

}  // namespace kelmtor
