#pragma once

#include <functional>
#include <string>

#include "pipeline/gesture_context.h"

namespace kelmtor {

// The two-hand screenshot: both hands open with the thumb tips together
// prepare it, the index tips joining make it ready, and parting them again
// while the thumbs still touch takes the picture (a file and the clipboard).
class ScreenshotGesture {
  public:
    // `screenshot_folder` gives the configured folder, ending in a separator;
    // empty when no screenshot is to be saved (the replay without a folder).
    ScreenshotGesture(GestureContext& ctx, std::function<std::string()> screenshot_folder)
        : ctx_(ctx), screenshot_folder_(std::move(screenshot_folder)) {}

    // One two-hand pass with both a left and a right hand.
    void handle(const LandmarkMap& left, const LandmarkMap& right);
    // Both hands left the picture.
    void cancel_hand_lost();

    const std::string& state() const { return screenshot_state_; }
    int cooldown() const { return screenshot_cooldown_; }

    // Display-frame pixels for two hands of the reference size; touching is strictly closer.
    static constexpr double kTouch = 80.0;

  private:
    void take_screenshot();

    GestureContext& ctx_;
    std::function<std::string()> screenshot_folder_;
    std::string screenshot_state_ = "IDLE";
    int screenshot_cooldown_ = 0;
    bool framed_while_off_ = false;  // the hands framed the screen while it was off
};

}  // namespace kelmtor
