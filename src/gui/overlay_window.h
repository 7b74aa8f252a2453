#pragma once

#include <QLabel>
#include <QWidget>
#include <opencv2/core.hpp>

#include "platform/desktop_screen.h"

namespace kelmtor {

// The small always-on-top picture that stands in for the main window while it
// is hidden: borderless, translucent (0.7), the mouse passes through it, and
// withdrawn until it is needed.
class OverlayWindow : public QWidget {
  public:
    OverlayWindow();

    // Shows the picture (RGB) centred on `screen`, its bottom edge 60 pixels
    // above the screen's bottom; the window is moved only when its geometry changes.
    void show_picture(const cv::Mat& rgb, const ScreenRect& screen);
    void withdraw() { hide(); }
    bool shown() const { return isVisible(); }

  private:
    QLabel* label_;
    QRect last_geometry_;
    cv::Mat shown_;  // the picture on show
};

}  // namespace kelmtor
