/*
 * Builds three flat buttons as hidden children of one window, then shows, hides and places them
 * from the right edge of a given width. Positions are set only while showing, so a changed width
 * needs another call.
 */
#include "gui/corner_buttons.h"

namespace kelmtor {
namespace {

const char* kButtonStyle =
    "QPushButton { background: #1F1812; color: #E6C8A6; border: none; }"
    "QPushButton:pressed { background: #2D241C; color: #FFFFFF; }";

QPushButton* button(QWidget* window, const char* glyph, const char* tip, const QString& style,
                    std::function<void()> clicked) {
    auto* b = new QPushButton(QString::fromUtf8(glyph), window);
    b->setStyleSheet(style);
    b->setCursor(Qt::PointingHandCursor);
    // A click leaves the keyboard focus where it was.
    b->setFocusPolicy(Qt::NoFocus);
    b->setFixedSize(34, 34);
    b->setToolTip(tip);
    b->hide();
    QObject::connect(b, &QPushButton::clicked, window, std::move(clicked));
    return b;
}

}  // namespace

CornerButtons::CornerButtons(QWidget* window, std::function<void()> settings,
                             std::function<void()> reset, std::function<void()> leave) {
    const QString style(kButtonStyle);
    settings_ = button(window, "\u2699", "Settings (S)", style, std::move(settings));
    reset_ = button(window, "\u21BA", "Reset the training progress", style, std::move(reset));
    // The replacement edits a copy and matches only the pressed text colour, so the other two
    // buttons keep white.
    leave_ = button(window, "\u2715", "Leave training mode",
                    QString(style).replace("color: #FFFFFF", "color: #FF4444"), std::move(leave));
}

void CornerButtons::show(bool shown, bool training, int width) {
    settings_->setVisible(shown);
    reset_->setVisible(shown && training);
    leave_->setVisible(shown && training);
    if (!shown) return;
    // Buttons 34 wide at steps of 38 leave gaps of 4: at width 640 they start at 602, 564 and 526.
    settings_->move(width - 38, 6);
    settings_->raise();
    if (training) {
        reset_->move(width - 76, 6);
        leave_->move(width - 114, 6);
        reset_->raise();
        leave_->raise();
    }
}

}  // namespace kelmtor
