/*
 * Sorts the foreground window into one of five profile names by searching its title for known
 * words. The last answer is kept, so a moment without a readable title leaves the profile as it
 * was.
 */
#include "gestures/profile_manager.h"

#include <array>
#include <initializer_list>

namespace kelmtor {

std::string ProfileManager::classify(const std::string& title) {
    std::string lower = title;
    // Only A to Z are lowered; the bytes of other letters stay as they are, which is enough for
    // the ASCII words below.
    for (char& c : lower) {
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
    const auto has_any = [&](std::initializer_list<const char*> words) {
        for (const char* w : words) {
            if (lower.find(w) != std::string::npos) return true;
        }
        return false;
    };
    // The order decides when several words match: "report.pdf - Google Chrome" is a Browser, not a
    // PDF.
    if (has_any({"chrome", "edge", "firefox"})) return "Browser";
    if (has_any({"powerpoint", "ppt", "powerpnt"})) return "PPT";
    if (has_any({"acrobat", "pdf", "foxit"})) return "PDF";
    if (has_any({"explorer", "folder"})) return "Explorer";
    return "Default";
}

const std::string& ProfileManager::update_profile() {
    try {
        // A desktop that cannot tell every program's window gives no profile
        // but the default: a stale title would step slides in a browser.
        if (!windows_.knows_foreground_program()) {
            current_profile_ = "Default";
            return current_profile_;
        }
        const WindowId foreground = windows_.foreground_window();
        if (foreground == 0) return current_profile_;
        const auto title = windows_.window_title(foreground);
        if (!title) return current_profile_;
        // An empty title matches no word and gives "Default", unlike a missing one, which keeps
        // the last profile.
        current_profile_ = classify(*title);
    } catch (...) {
    }
    return current_profile_;
}

}  // namespace kelmtor
