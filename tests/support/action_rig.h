#pragma once

// The desktop actions wired to a recording desktop, a fake clock and a stand-in
// main window, for tests that check exactly what reaches the desktop.

#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "actions/action_controller.h"
#include "platform/recording_desktop.h"
#include "support/fake_clock.h"

namespace kelmtor::test {

class FakeHost : public ActionHost {
  public:
    void log_message(const std::string& text) override {
        std::lock_guard lock(mutex_);
        console.push_back(text);
    }
    bool holds_modifier(std::string_view name) const override {
        return modifiers.count(std::string(name)) > 0;
    }
    WindowId overlay_window() const override { return overlay; }

    std::set<std::string> modifiers;
    WindowId overlay = 900;
    std::vector<std::string> console;

  private:
    std::mutex mutex_;
};

struct ActionRig {
    ActionRig()
        : actions(
              desktop, clock,
              [this](const std::string& line) {
                  std::lock_guard lock(mutex);
                  lines.push_back(line);
              },
              [this](const std::string& line) {
                  std::lock_guard lock(mutex);
                  errors.push_back(line);
              }) {
        actions.set_app_window(&host);
    }

    std::vector<std::string> action_lines() {
        std::lock_guard lock(mutex);
        return lines;
    }
    // The desktop calls without the pointer moves, for key and click sequences.
    std::vector<std::string> input() {
        std::vector<std::string> out;
        for (auto& e : desktop.events()) {
            if (e.rfind("cursor", 0) != 0 && e.rfind("move", 0) != 0) out.push_back(e);
        }
        return out;
    }
    void clear() {
        desktop.clear_events();
        std::lock_guard lock(mutex);
        lines.clear();
    }

    RecordingDesktop desktop;
    FakeClock clock;
    FakeHost host;
    std::mutex mutex;
    std::vector<std::string> lines;
    std::vector<std::string> errors;
    ActionController actions;
};

}  // namespace kelmtor::test
