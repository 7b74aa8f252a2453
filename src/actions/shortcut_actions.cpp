// The shortcut, screenshot and window actions of the action controller.
#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

#include "actions/action_controller.h"
#include "core/app_logger.h"
#include "core/c_runtime.h"
#include "core/paths.h"

namespace kelmtor {
namespace {

// The shortest decimal form that reads back as the same double, with a
// fractional part ("1702563845.1234567", "1702563845.0").
std::string time_text(double seconds) {
    char buffer[64];
    const auto [end, ec] =
        std::to_chars(buffer, buffer + sizeof(buffer), seconds, std::chars_format::fixed);
    // When the digits do not fit the buffer the text starts empty, and the next line then makes it
    // ".0".
    std::string text(buffer, ec == std::errc() ? end : buffer);
    if (text.find('.') == std::string::npos) text += ".0";
    return text;
}

// The match is case-sensitive and may be anywhere in the title, with either capitalisation of the
// name.
bool contains_own_mark(const std::string& title) {
    return title.find("Kelmtor") != std::string::npos || title.find("KelmTor") != std::string::npos;
}

}  // namespace

void ActionController::navigate_back() {
    press_chord({{vk::alt, vk::left}});
}

void ActionController::navigate_forward() {
    press_chord({{vk::alt, vk::right}});
}

std::vector<int> ActionController::held_keys() const {
    std::vector<int> held;
    for (const auto& [code, name] : {std::pair{vk::alt, "ALT"}, std::pair{vk::ctrl, "CTRL"},
                                     std::pair{vk::shift, "SHIFT"}, std::pair{vk::win, "WIN"}}) {
        if (holds(name)) held.push_back(code);
    }
    return held;
}

void ActionController::press_chord(const KeyChord& chord) {
    press_chord(chord, held_keys());
}

void ActionController::press_chord(const KeyChord& chord, const std::vector<int>& held) {
    if (chord.empty()) return;
    // A modifier the other hand holds stays down: the chord neither presses
    // nor releases it.
    const auto free = [&held](int code) {
        return std::find(held.begin(), held.end(), code) == held.end();
    };
    for (std::size_t i = 0; i + 1 < chord.keys.size(); ++i)
        if (free(chord.keys[i])) keybd(chord.keys[i], true);
    press(chord.keys.back());
    for (std::size_t i = chord.keys.size() - 1; i-- > 0;)
        if (free(chord.keys[i])) keybd(chord.keys[i], false);
}

void ActionController::press_space(const KeyChord& chord) {
    log_action(chord == KeyChord{{vk::space}} ? "Press Spacebar"
                                              : "Press Spacebar (" + key_chord_label(chord) + ")");
    press_chord(chord);
}

void ActionController::press_enter(const KeyChord& chord) {
    log_action("Enter Triggered (" + key_chord_label(chord) + ")");
    press_chord(chord);
}

void ActionController::show_desktop(bool shift_held, const KeyChord& chord) {
    log_action(chord == KeyChord{{vk::win, vk::d}}
                   ? "Show Desktop"
                   : "Show Desktop (" + key_chord_label(chord) + ")");
    // The held Shift that chose this gesture is let go for the chord (or the
    // desktop's own key) and pressed again after it.
    std::vector<int> held = held_keys();
    if (shift_held) {
        keybd(vk::shift, false);
        std::erase(held, vk::shift);
    }
    // Where the session shows its desktop by means of its own (sway binds no
    // key to it, GNOME and KDE the key the user chose there), the usual chord
    // gives way to them; a chord the user chose here is pressed.
    if (chord != KeyChord{{vk::win, vk::d}} || !desktop_.windows().show_desktop())
        press_chord(chord, held);
    if (shift_held) keybd(vk::shift, true);
}

bool ActionController::send_shortcut(std::string_view what, const KeyChord& chord) {
    log_action(std::string(what) + " Triggered (" + key_chord_label(chord) + ")");
    // The modifiers the other hand holds are down already and stay down.
    const std::vector<int> held = held_keys();
    std::vector<int> keys;
    for (int code : chord.keys)
        if (std::find(held.begin(), held.end(), code) == held.end()) keys.push_back(code);
    return desktop_.input().key_combination(keys);
}

bool ActionController::undo() {
    return send_shortcut("Undo", {{vk::ctrl, vk::z}});
}

std::optional<std::string> ActionController::screenshot(const std::string& path, std::string* why) {
    const auto shot = desktop_.screen().capture_screen();
    if (!shot || shot->rgb.empty()) throw std::runtime_error("the screen could not be captured");
    cv::Mat rgb(shot->height, shot->width, CV_8UC3, const_cast<std::uint8_t*>(shot->rgb.data()));
    cv::Mat bgr;
    cv::cvtColor(rgb, bgr, cv::COLOR_RGB2BGR);

    // The clipboard first: it gets the picture even when the file cannot be written.
    ClipboardImage clip;
    try {
        std::vector<std::uint8_t> bmp;
        if (cv::imencode(".bmp", bgr, bmp) && bmp.size() > 14)
            clip.dib.assign(bmp.begin() + 14, bmp.end());
        cv::imencode(".png", bgr, clip.png);
        desktop_.session().set_clipboard_image(clip);
    } catch (...) {
    }

    // The file is written here, not by the image library, which gives no reason for a failure.
    const std::string file = path + "Screenshot_" + time_text(clock_.wall_seconds()) + ".png";
    std::string reason;
    if (clip.png.empty()) {
        reason = "the picture could not be encoded";
    } else if (std::FILE* out = open_c_file(path_from_utf8(file), "wb")) {
        const bool written =
            std::fwrite(clip.png.data(), 1, clip.png.size(), out) == clip.png.size();
        const int write_error = errno;
        const bool closed = std::fclose(out) == 0;
        if (written && closed) return file;
        reason = std::strerror(written ? errno : write_error);
        std::error_code ec;
        std::filesystem::remove(path_from_utf8(file), ec);
    } else {
        reason = std::strerror(errno);
    }
    error_log_("Screenshot could not be written to " + file + ": " + reason);
    if (why) *why = reason;
    return std::nullopt;
}

void ActionController::minimize_window() {
    forget_the_other_desktop();
    const WindowId foreground = desktop_.windows().foreground_window();
    if (foreground == 0) return;
    last_minimized_hwnd_ = foreground;
    desktop_.windows().minimize(foreground);
}

void ActionController::close_window() {
    const WindowId foreground = desktop_.windows().foreground_window();
    if (foreground != 0) desktop_.windows().request_close(foreground);
}

void ActionController::maximize_window() {
    forget_the_other_desktop();
    WindowId target = 0;
    if (last_minimized_hwnd_) {
        target = *last_minimized_hwnd_;
        last_minimized_hwnd_.reset();
    } else {
        target = desktop_.windows().foreground_window();
    }
    if (target == 0) return;
    // The program's own window is only brought back, never maximised.
    if (contains_own_mark(desktop_.windows().window_title(target).value_or(""))) {
        if (desktop_.windows().is_minimized(target)) desktop_.windows().restore(target);
        return;
    }
    desktop_.windows().maximize(target);
}

}  // namespace kelmtor
