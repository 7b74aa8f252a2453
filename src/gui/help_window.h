#pragma once

#include <QDialog>
#include <filesystem>
#include <string>
#include <vector>

namespace kelmtor {

// The help window of the "r" key: the common gestures and the keyboard
// shortcuts, a link to the program's guide and a Close button. Modal.
class HelpWindow : public QDialog {
  public:
    // `guide`: the page the link opens (no link when it does not exist).
    HelpWindow(QWidget* parent, const std::filesystem::path& guide);

    static const std::vector<std::string>& common_gestures();
    static const std::vector<std::string>& keyboard_shortcuts();
};

}  // namespace kelmtor
