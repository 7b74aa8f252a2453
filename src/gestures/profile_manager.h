#pragma once

#include <string>

#include "platform/window_system.h"

namespace kelmtor {

// Names the kind of program that has the keyboard focus, from the foreground
// window's title: "Browser", "PPT", "PDF", "Explorer" or "Default". The shaka
// pose scrolls, steps slides or goes through history by it.
class ProfileManager {
  public:
    explicit ProfileManager(WindowSystem& windows) : windows_(windows) {}

    // Classifies the foreground window and returns the profile; with no
    // foreground window, or on any failure, the previous profile stays.
    const std::string& update_profile();
    const std::string& current_profile() const { return current_profile_; }

    // The profile of a window title (lower-cased inside).
    static std::string classify(const std::string& title);

  private:
    WindowSystem& windows_;
    std::string current_profile_ = "Default";
};

}  // namespace kelmtor
