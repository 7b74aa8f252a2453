#pragma once

#include <QFont>
#include <QFrame>
#include <QLabel>
#include <vector>

namespace kelmtor {

// The main window's font: Consolas where it is installed, else the system's
// monospaced one.
QFont mono_font(int points, bool bold);

// The 25-pixel strip under the preview: the status line, which takes the
// spare width, "LIGHT:" and the light swatch. Its parts are the window's drag
// handles.
class StatusStrip : public QFrame {
  public:
    static constexpr int kHeight = 25;

    explicit StatusStrip(QWidget* parent);

    QLabel& status() { return *status_; }
    QLabel& swatch() { return *swatch_; }
    // The widgets a drag may start on: the strip and everything on it.
    std::vector<QWidget*> drag_handles();
    // Console shown: the status line in Consolas 10 bold; hidden: 8.
    void follow_console(bool shown);

  private:
    QLabel* status_ = nullptr;
    QLabel* light_text_ = nullptr;
    QLabel* swatch_ = nullptr;
};

}  // namespace kelmtor
