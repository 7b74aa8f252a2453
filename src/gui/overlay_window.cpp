#include "gui/overlay_window.h"

#include <QGuiApplication>
#include <QImage>
#include <QPixmap>
#include <QScreen>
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

void OverlayWindow::show_picture(const cv::Mat& rgb) {
    if (rgb.empty()) return;
    const QImage image(rgb.data, rgb.cols, rgb.rows, static_cast<int>(rgb.step),
                       QImage::Format_RGB888);
    label_->setPixmap(QPixmap::fromImage(image));
    const QSize size(rgb.cols, rgb.rows);
    // The geometry changes only when the picture's size does.
    if (size != last_size_) {
        last_size_ = size;
        const QRect screen = QGuiApplication::primaryScreen()->geometry();
        setGeometry(screen.x() + (screen.width() - size.width()) / 2,
                    screen.y() + screen.height() - size.height() - 80, size.width(), size.height());
    }
    if (!isVisible()) show();
}

}  // namespace kelmtor
