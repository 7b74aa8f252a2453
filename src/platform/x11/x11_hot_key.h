#pragma once

#include <atomic>
#include <functional>
#include <string>
#include <thread>

#include "platform/desktop.h"

namespace kelmtor {

// Alt+H for the whole X11 desktop: a key grab on the root window, with the
// Caps Lock and Num Lock variants, on a connection and thread of its own.
// Holding the keys fires once: auto-repeat is made detectable and a latch
// waits for the key's release.
class X11HotKey {
  public:
    X11HotKey() = default;
    ~X11HotKey();
    X11HotKey(const X11HotKey&) = delete;
    X11HotKey& operator=(const X11HotKey&) = delete;

    HotKeyStatus start(const std::string& display_name, std::function<void()> on_press);
    void stop();

  private:
    void run();

    void* display_ = nullptr;  // Display*
    int wake_[2] = {-1, -1};
    std::thread thread_;
    std::function<void()> on_press_;
    unsigned keycode_ = 0;
};

}  // namespace kelmtor
