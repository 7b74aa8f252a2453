/*
 * Renders a Markdown file in a dialog's text browser, or shows a line naming the file when it
 * cannot be opened.
 */
#include "gui/guide_window.h"

#include <QFile>
#include <QPushButton>
#include <QUrl>
#include <QVBoxLayout>

#include "core/paths.h"

namespace kelmtor {

GuideWindow::GuideWindow(QWidget* parent, const std::filesystem::path& guide) : QDialog(parent) {
    setWindowTitle("Kelmtor User's Guide");
    resize(900, 650);
    auto* layout = new QVBoxLayout(this);
    browser_ = new QTextBrowser(this);
    browser_->setOpenExternalLinks(true);
    const QString file = QString::fromStdString(utf8_from_path(guide));
    const QString folder = QString::fromStdString(utf8_from_path(guide.parent_path()));
    // Lets relative names in the guide, such as its pictures, be found in the guide's own folder.
    browser_->setSearchPaths({folder});
    // The trailing slash marks the URL as a folder; without it, relative names would resolve
    // against the folder above.
    browser_->document()->setBaseUrl(QUrl::fromLocalFile(folder + "/"));
    QFile text(file);
    if (text.open(QIODevice::ReadOnly)) {
        browser_->setMarkdown(QString::fromUtf8(text.readAll()));
    } else {
        browser_->setPlainText("The user's guide could not be read: " + file);
    }
    layout->addWidget(browser_, 1);
    auto* close = new QPushButton("Close", this);
    connect(close, &QPushButton::clicked, this, [this] { accept(); });
    layout->addWidget(close, 0, Qt::AlignHCenter);
}

}  // namespace kelmtor
