/*
 * Displays a picture in a frameless, click-through window near the bottom of a given screen.
 * show_picture() replaces the picture, repositions the window if needed and makes it visible; it
 * then stays up until it is withdrawn.
 */
#include "gui/overlay_window.h"

#include <QImage>
#include <QPixmap>
#include <QVBoxLayout>

namespace kelmtor {

OverlayWindow::OverlayWindow()
    : QWidget(nullptr, Qt::Window | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint |
                           Qt::X11BypassWindowManagerHint | Qt::WindowTransparentForInput |
                           Qt::WindowDoesNotAcceptFocus),
      label_(new QLabel(this)) {
    setWindowTitle("Kelmtor Overlay");
    setAttribute(Qt::WA_ShowWithoutActivating);
    setWindowOpacity(0.7);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(label_);
    label_->setStyleSheet("background: black;");
    hide();
}

void OverlayWindow::show_picture(const cv::Mat& rgb, const ScreenRect& screen) {
    if (rgb.empty()) return;
    // Copying a cv::Mat shares its pixels, so the caller must not draw into the same buffer if
    // shown_ is to stay as displayed.
    shown_ = rgb;
    const QImage image(shown_.data, shown_.cols, shown_.rows, static_cast<int>(shown_.step),
                       QImage::Format_RGB888);
    label_->setPixmap(QPixmap::fromImage(image));
    // On a 1920 by 1080 screen at (0, 0), a 180 by 240 picture goes to (870, 780).
    const QRect geometry(screen.x + (screen.width - rgb.cols) / 2,
                         screen.y + screen.height - rgb.rows - 60, rgb.cols, rgb.rows);
    if (geometry != last_geometry_) {
        last_geometry_ = geometry;
        setFixedSize(geometry.size());
        move(geometry.topLeft());
    }
    if (!isVisible()) show();
}

}  // namespace kelmtor
