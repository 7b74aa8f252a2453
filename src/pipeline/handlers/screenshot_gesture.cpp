#include "pipeline/handlers/screenshot_gesture.h"

#include <cmath>
#include <filesystem>

#include "core/paths.h"

namespace kelmtor {
namespace {

// Two tips of the two hands touch when closer than the touch distance for
// hands of their mean size (against the reference hand's).
bool touching(const LandmarkMap& left, const LandmarkMap& right, int tip) {
    const double within =
        ScreenshotGesture::kTouch *
        (GestureRecognizer::hand_size(left) + GestureRecognizer::hand_size(right)) /
        (2.0 * GestureRecognizer::kReferenceHandSize);
    const LandmarkPoint& a = left[tip];
    const LandmarkPoint& b = right[tip];
    return std::hypot(static_cast<double>(a.x - b.x), static_cast<double>(a.y - b.y)) < within;
}

}  // namespace

void ScreenshotGesture::handle(const LandmarkMap& left, const LandmarkMap& right) {
    if (!ctx_.bindings.on(GestureId::screenshot)) {
        // Switched off: the hands frame nothing, though the explanation says
        // when they would have.
        const bool framed =
            ctx_.gr.is_open_palm(left) && ctx_.gr.is_open_palm(right) && touching(left, right, 4);
        if (framed && !framed_while_off_)
            ctx_.fires(GestureId::screenshot, "both hands Open Palm with the thumb tips together");
        framed_while_off_ = framed;
        screenshot_state_ = "IDLE";
        return;
    }
    framed_while_off_ = false;
    if (screenshot_cooldown_ > 0) {
        --screenshot_cooldown_;
        return;
    }
    // Hands held back (moving, say) take the gesture no step further.
    if (ctx_.bindings.held_back()) return;
    const bool both_open = ctx_.gr.is_open_palm(left) && ctx_.gr.is_open_palm(right);
    const bool thumbs = touching(left, right, 4);
    const bool index = touching(left, right, 8);
    if (both_open && thumbs) {
        if (screenshot_state_ == "IDLE") {
            ctx_.actions.fired_by("screenshot",
                                  "both hands Open Palm with the thumb tips together: prepared");
            screenshot_state_ = "PREPARE";
            ctx_.message("Screenshot Mode: PREPARED");
            ctx_.glow(0.5, "on");
        } else if (screenshot_state_ == "PREPARE" && index) {
            ctx_.actions.fired_by("screenshot", "the index tips touched: ready");
            screenshot_state_ = "READY";
            ctx_.message("Screenshot Mode: READY (Release to Snap)");
        } else if (screenshot_state_ == "READY" && !index) {
            ctx_.actions.fired_by("screenshot",
                                  "both hands Open Palm with the thumb tips together, the index "
                                  "tips touched and parted");
            take_screenshot();
        }
    } else if (screenshot_state_ != "IDLE") {
        ctx_.actions.fired_by("screenshot", "the hands no longer frame the screen: cancelled");
        screenshot_state_ = "IDLE";
        ctx_.message("Screenshot Mode: CANCELED");
    }
}

void ScreenshotGesture::take_screenshot() {
    // A failure (no folder, no screen) leaves the state "READY": the next
    // framed pass with the index tips apart tries again.
    std::string path = screenshot_folder_();
    std::string folder = path;
    while (folder.size() > 1 && (folder.back() == '/' || folder.back() == '\\')) folder.pop_back();
    if (ctx_.actions.practising() || folder.empty()) {
        // Practice, or no folder: neither the clipboard nor a folder gets anything.
        ctx_.message(folder.empty()
                         ? std::string("Screenshot Mode: would save a screenshot (no folder to "
                                       "save it in)")
                         : "Screenshot Mode: practice, would save a screenshot to " + folder);
        ctx_.glow(0.5, "focus");
        screenshot_state_ = "IDLE";
        screenshot_cooldown_ = 60;
        return;
    }
    std::error_code made;
    std::filesystem::create_directories(path_from_utf8(folder), made);
    std::string why;
    const auto file = ctx_.actions.screenshot(
        folder + static_cast<char>(std::filesystem::path::preferred_separator), &why);
    // A folder that could not be made is the reason the file could not be written.
    if (made) why = "the folder could not be made (" + made.message() + ")";
    // The picture is on the clipboard either way; only a written file is "saved".
    ctx_.message(file ? "Screenshot Saved to " + folder
                      : "Screenshot copied to the clipboard; it could not be saved to " + folder +
                            ": " + why);
    ctx_.glow(0.5, "focus");
    screenshot_state_ = "IDLE";
    screenshot_cooldown_ = 60;
}

void ScreenshotGesture::cancel_hand_lost() {
    framed_while_off_ = false;
    if (screenshot_state_ == "IDLE") return;
    ctx_.actions.fired_by("screenshot", "no hands in view: cancelled");
    screenshot_state_ = "IDLE";
    ctx_.message("Screenshot Mode: CANCELED (Hand Lost)");
}

}  // namespace kelmtor
