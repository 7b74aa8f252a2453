#pragma once

#include <QDialog>
#include <QTextBrowser>
#include <filesystem>

namespace kelmtor {

// The user's guide inside the program: its Markdown file rendered, with the
// pictures beside it, and a Close button. Links into the guide stay in it.
class GuideWindow : public QDialog {
  public:
    GuideWindow(QWidget* parent, const std::filesystem::path& guide);

    QTextBrowser* browser() const { return browser_; }

  private:
    QTextBrowser* browser_ = nullptr;
};

}  // namespace kelmtor
