#pragma once

#include <QPlainTextEdit>
#include <string>

namespace kelmtor {

// The console under the status strip: green on black, 7 lines high, read-only,
// keeping every line of the run.
class ConsoleView : public QPlainTextEdit {
  public:
    explicit ConsoleView(QWidget* parent);

    // Writes "APP: " and the text to the event log, and a line of the local
    // date and time and the text to the standard output and the console. Any
    // thread: the console itself is changed on its own.
    void log_message(const std::string& text);
};

}  // namespace kelmtor
