#pragma once

#include <QDialog>
#include <QLabel>
#include <QPointer>
#include <filesystem>
#include <string>
#include <vector>

#include "gestures/gesture_bindings.h"
#include "gui/guide_window.h"

namespace kelmtor {

// The gestures in force, one line each: name, what it does and its keys, or "off".
std::vector<std::string> gestures_in_force(const GestureBindings& bindings);

// The help window of the "r" key: the common gestures, the keyboard
// shortcuts and the gestures in force with their keys, a link to the user's
// guide and a Close button. Modal.
class HelpWindow : public QDialog {
  public:
    // `guide`: the user's guide in Markdown, which the link shows in a
    // window of its own (no link when the file does not exist); `gestures`:
    // the gestures in force, one line each.
    HelpWindow(QWidget* parent, const std::filesystem::path& guide,
               const std::vector<std::string>& gestures = {});

    static const std::vector<std::string>& common_gestures();
    static const std::vector<std::string>& keyboard_shortcuts();

    // The link and, once it was followed, the guide (tests drive them).
    QLabel* guide_link() const { return link_; }
    GuideWindow* guide_window() const { return guide_; }

  private:
    void show_guide(const std::filesystem::path& guide);

    QLabel* link_ = nullptr;
    QPointer<GuideWindow> guide_;
};

}  // namespace kelmtor
