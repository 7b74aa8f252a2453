#pragma once

#include <string>
#include <string_view>

#include "platform/window_system.h"

namespace kelmtor {

// What the desktop actions need of the main window: its console, a read-only
// view of the modifier keys the other hand holds, and the window to bring to
// the front before a window switch.
class ActionHost {
  public:
    virtual ~ActionHost() = default;
    // Shows a line in the console (from any thread) and writes its event line.
    virtual void log_message(const std::string& text) = 0;
    // Whether "ALT", "CTRL", "SHIFT" or "WIN" is held by the modifier hand.
    virtual bool holds_modifier(std::string_view name) const = 0;
    virtual WindowId overlay_window() const = 0;
};

}  // namespace kelmtor
