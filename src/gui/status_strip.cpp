/*
 * Builds the strip's three labels in one row and switches the status line's font with the console.
 * The constructor leaves that font alone, so it is follow_console that sets it.
 */
#include "gui/status_strip.h"

#include <QFontDatabase>
#include <QHBoxLayout>

namespace kelmtor {

// The family list is asked first because Qt silently substitutes another font, perhaps a
// proportional one, for a missing name.
QFont mono_font(int points, bool bold) {
    QFont f = QFontDatabase::families().contains("Consolas")
                  ? QFont("Consolas")
                  : QFontDatabase::systemFont(QFontDatabase::FixedFont);
    f.setPointSize(points);
    f.setBold(bold);
    return f;
}

StatusStrip::StatusStrip(QWidget* parent) : QFrame(parent) {
    setStyleSheet("background: #1F1812;");
    setFixedHeight(kHeight);
    auto* strip = new QHBoxLayout(this);
    strip->setContentsMargins(0, 0, 0, 0);
    strip->setSpacing(0);
    status_ = new QLabel("TRACKING: ON | GESTURE: None", this);
    status_->setStyleSheet("color: #E6C8A6; padding-left: 5px; padding-right: 5px;");
    light_text_ = new QLabel("LIGHT:", this);
    light_text_->setStyleSheet("color: #A69580; padding-right: 5px;");
    light_text_->setFont(mono_font(8, true));
    swatch_ = new QLabel(this);
    swatch_->setFixedSize(14, 10);
    swatch_->setStyleSheet("background: #FF0000;");
    strip->addWidget(status_, 1);
    strip->addWidget(light_text_);
    strip->addWidget(swatch_);
    strip->addSpacing(5);
    // Runs last: drag_handles returns the label pointers, which are null until the labels above
    // are made.
    for (QWidget* handle : drag_handles()) handle->setCursor(Qt::SizeAllCursor);
}

std::vector<QWidget*> StatusStrip::drag_handles() {
    return {this, status_, light_text_, swatch_};
}

// The flag also serves as the weight, so the hidden console gives 8 points, not bold.
void StatusStrip::follow_console(bool shown) {
    status_->setFont(mono_font(shown ? 10 : 8, shown));
}

}  // namespace kelmtor
