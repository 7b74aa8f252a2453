#pragma once

#include <QPushButton>
#include <QWidget>
#include <functional>

namespace kelmtor {

// The three small buttons over the preview's top-right corner while the
// window has the focus: settings "⚙" and, in training mode, reset "↺" and
// leave "✕".
class CornerButtons {
  public:
    CornerButtons(QWidget* window, std::function<void()> settings, std::function<void()> reset,
                  std::function<void()> leave);

    // Shows them (the training ones in training mode) at the corner of a
    // preview `width` pixels wide, or hides them.
    void show(bool shown, bool training, int width);

    QPushButton* settings() const { return settings_; }
    QPushButton* reset() const { return reset_; }
    QPushButton* leave() const { return leave_; }

  private:
    QPushButton* settings_ = nullptr;
    QPushButton* reset_ = nullptr;
    QPushButton* leave_ = nullptr;
};

}  // namespace kelmtor
