#pragma once

#include <QDialog>
#include <QLabel>
#include <QPointer>
#include <filesystem>
#include <string>
#include <vector>

#include "core/settings.h"
#include "gestures/gesture_bindings.h"
#include "gui/guide_window.h"

namespace kelmtor {

// The gestures in force, one line each: name, what it does and its keys, or "off".
std::vector<std::string> gestures_in_force(const GestureBindings& bindings);

// What the pointer does besides the gestures, as the settings have it now:
// the dwell click, the precision aid and stepping aside for the real mouse
// and keyboard, one line each.
std::vector<std::string> pointer_help(const Settings& settings);

// The help window of the "r" key: the common gestures, the keyboard
// shortcuts and the gestures in force with their keys, what the pointer does
// besides, a link to the user's guide and a Close button. Modal.
class HelpWindow : public QDialog {
  public:
    // `guide`: the user's guide in Markdown, which the link shows in a
    // window of its own (no link when the file does not exist); `gestures`:
    // the gestures in force, one line each; `pointer`: what the pointer does
    // besides (pointer_help), under the common gestures.
    HelpWindow(QWidget* parent, const std::filesystem::path& guide,
               const std::vector<std::string>& gestures = {},
               const std::vector<std::string>& pointer = {});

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
