/*
 * Shows messages in a read-only box and copies them to the event log and standard output. A caller
 * on another thread writes those two itself, while the change to the box waits for the widget's
 * own thread.
 */
#include "gui/console_view.h"

#include <QScrollBar>
#include <QThread>
#include <cstdio>
#include <ctime>

#include "core/app_logger.h"
#include "core/c_runtime.h"
#include "gui/status_strip.h"

namespace kelmtor {
namespace {

std::string console_stamp() {
    const std::tm local = local_time(std::time(nullptr));
    char stamp[40];
    std::strftime(stamp, sizeof(stamp), "[%d:%m:%y] [%H:%M:%S] ", &local);
    return stamp;
}

}  // namespace

ConsoleView::ConsoleView(QWidget* parent) : QPlainTextEdit(parent) {
    setReadOnly(true);
    setFocusPolicy(Qt::NoFocus);
    setStyleSheet("background: #0A0A0A; color: #00FF00; border: none;");
    setFont(mono_font(10, false));
    setWordWrapMode(QTextOption::WordWrap);
    // Room for seven lines: a line spacing of 16 gives 16 * 7 + 8 = 120 pixels.
    setFixedHeight(QFontMetrics(font()).lineSpacing() * 7 + 8);
    setPlainText("System initialized...");
}

void ConsoleView::log_message(const std::string& text) {
    // A failing event log must not keep the message from the output and the console.
    try {
        log_event("APP: " + text);
    } catch (...) {
    }
    const std::string line = console_stamp() + text;
    std::fprintf(stdout, "%s\n", line.c_str());
    std::fflush(stdout);
    // The line is captured by value because a queued append runs after this function has returned.
    const auto append = [this, line] {
        appendPlainText(QString::fromStdString(line));
        verticalScrollBar()->setValue(verticalScrollBar()->maximum());
    };
    if (QThread::currentThread() == thread()) {
        append();
    } else {
        QMetaObject::invokeMethod(this, append, Qt::QueuedConnection);
    }
}

}  // namespace kelmtor
