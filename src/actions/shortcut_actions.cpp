// The shortcut, screenshot and window actions of the action controller.
#include <charconv>
#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

#include "actions/action_controller.h"
#include "core/app_logger.h"

namespace kelmtor {
namespace {

// The shortest decimal form that reads back as the same double, with a
// fractional part ("1702563845.1234567", "1702563845.0").
std::string time_text(double seconds) {
    char buffer[64];
    const auto [end, ec] =
        std::to_chars(buffer, buffer + sizeof(buffer), seconds, std::chars_format::fixed);
    std::string text(buffer, ec == std::errc() ? end : buffer);
    if (text.find('.') == std::string::npos) text += ".0";
    return text;
}

bool contains_own_mark(const std::string& title) {
    return title.find("Kelmtor") != std::string::npos || title.find("KelmTor") != std::string::npos;
}

}  // namespace

void ActionController::navigate_back() {
    keybd(vk::alt, true);
    press(vk::left);
    keybd(vk::alt, false);
}

void ActionController::navigate_forward() {
    keybd(vk::alt, true);
    press(vk::right);
    keybd(vk::alt, false);
}

void ActionController::press_space() {
    log_action("Press Spacebar");
    press(vk::space);
}

void ActionController::press_enter() {
    log_action("Enter Triggered (Enter)");
    press(vk::enter);
}

void ActionController::show_desktop(bool shift_held) {
    log_action("Show Desktop");
    if (shift_held) keybd(vk::shift, false);
    keybd(vk::win, true);
    press(vk::d);
    keybd(vk::win, false);
    if (shift_held) keybd(vk::shift, true);
}

bool ActionController::copy() {
    log_action("Copy Triggered (Ctrl+C)");
    return desktop_.key_combination({vk::ctrl, vk::c});
}

bool ActionController::paste() {
    log_action("Paste Triggered (Ctrl+V)");
    return desktop_.key_combination({vk::ctrl, vk::v});
}

bool ActionController::undo() {
    log_action("Undo Triggered (Ctrl+Z)");
    return desktop_.key_combination({vk::ctrl, vk::z});
}

bool ActionController::escape() {
    log_action("Escape Triggered (Esc)");
    return desktop_.key_combination({vk::escape});
}

std::optional<std::string> ActionController::screenshot(const std::string& path) {
    const auto shot = desktop_.capture_screen();
    if (!shot || shot->rgb.empty()) throw std::runtime_error("the screen could not be captured");
    cv::Mat rgb(shot->height, shot->width, CV_8UC3, const_cast<std::uint8_t*>(shot->rgb.data()));
    cv::Mat bgr;
    cv::cvtColor(rgb, bgr, cv::COLOR_RGB2BGR);

    // The clipboard first: it gets the picture even when the file cannot be written.
    try {
        ClipboardImage clip;
        std::vector<std::uint8_t> bmp;
        if (cv::imencode(".bmp", bgr, bmp) && bmp.size() > 14)
            clip.dib.assign(bmp.begin() + 14, bmp.end());
        cv::imencode(".png", bgr, clip.png);
        desktop_.set_clipboard_image(clip);
    } catch (...) {
    }

    const std::string file = path + "Screenshot_" + time_text(clock_.wall_seconds()) + ".png";
    try {
        if (cv::imwrite(file, bgr)) return file;
        error_log_("Screenshot could not be written to " + file);
    } catch (...) {
        error_log_("Screenshot could not be written to " + file + "\n" + current_exception_text());
    }
    return std::nullopt;
}

void ActionController::minimize_window() {
    const WindowId foreground = desktop_.foreground_window();
    if (foreground == 0) return;
    last_minimized_hwnd_ = foreground;
    desktop_.minimize(foreground);
}

void ActionController::close_window() {
    const WindowId foreground = desktop_.foreground_window();
    if (foreground != 0) desktop_.request_close(foreground);
}

void ActionController::maximize_window() {
    WindowId target = 0;
    if (last_minimized_hwnd_) {
        target = *last_minimized_hwnd_;
        last_minimized_hwnd_.reset();
    } else {
        target = desktop_.foreground_window();
    }
    if (target == 0) return;
    // The program's own window is only brought back, never maximised.
    if (contains_own_mark(desktop_.window_title(target).value_or(""))) {
        if (desktop_.is_minimized(target)) desktop_.restore(target);
        return;
    }
    desktop_.maximize(target);
}

}  // namespace kelmtor
