/*
 * Plays a desktop in memory: calls that act on it become lines of text in one queue, and queries
 * about windows, titles and monitors are answered from scripted state without leaving a line. An
 * acting call takes `mutex_`, then hands an operation name and its line to `record()`, whose false
 * result stands for a scripted failure. Windows, foreground, clipboard and the awake flag change
 * only after `record()` succeeds, so a failed call is still in the record but has no effect. Held
 * keys and buttons are tracked separately, so that `release_held_input()` can write the matching
 * releases.
 */
#include "platform/recording_desktop.h"

#include <algorithm>

namespace kelmtor {
namespace {

// Falls back to the code in hex where `key_name()` has no name, so the line still tells which key
// it was: an unnamed code 7 reads "0x07".
std::string key_text(int code) {
    const std::string name = key_name(code);
    if (!name.empty()) return name;
    char hex[16];
    std::snprintf(hex, sizeof(hex), "0x%02x", code);
    return hex;
}

const char* button_text(MouseButton b) {
    return b == MouseButton::left ? "left" : "right";
}

}  // namespace

// Adding a window a second time replaces its entry, which also clears its maximized state.
void RecordingDesktop::add_window(WindowId window, std::string title, bool minimized) {
    std::lock_guard lock(mutex_);
    windows_[window] = Window{std::move(title), minimized, false};
}

// Trims at once, oldest first: with 5 events recorded, a limit of 3 drops the first two. A limit
// of 0 drops nothing.
void RecordingDesktop::keep_only_the_last(std::size_t calls) {
    std::lock_guard lock(mutex_);
    event_limit_ = calls;
    while (event_limit_ > 0 && events_.size() > event_limit_) events_.pop_front();
}

std::vector<std::string> RecordingDesktop::events() const {
    std::lock_guard lock(mutex_);
    return {events_.begin(), events_.end()};
}

void RecordingDesktop::clear_events() {
    std::lock_guard lock(mutex_);
    events_.clear();
}

void RecordingDesktop::press_hot_key() {
    std::function<void()> callback;
    {
        std::lock_guard lock(mutex_);
        // Copied under the lock but called after it is released: the callback may call this
        // desktop again, and `mutex_` is not recursive. It runs on the caller's thread.
        callback = hot_key_;
    }
    if (callback) callback();
}

bool RecordingDesktop::minimized(WindowId window) const {
    std::lock_guard lock(mutex_);
    const auto it = windows_.find(window);
    return it != windows_.end() && it->second.minimized;
}

bool RecordingDesktop::maximized(WindowId window) const {
    std::lock_guard lock(mutex_);
    const auto it = windows_.find(window);
    return it != windows_.end() && it->second.maximized;
}

ClipboardImage RecordingDesktop::clipboard() const {
    std::lock_guard lock(mutex_);
    return clipboard_;
}

// The caller must hold `mutex_`. The line is added even when the operation is scripted to fail;
// only the result differs. One pop is enough here, because the queue was already within the limit
// before this line came in.
bool RecordingDesktop::record(const std::string& operation, const std::string& line) {
    events_.push_back(line);
    if (event_limit_ > 0 && events_.size() > event_limit_) events_.pop_front();
    return failing_.count(operation) == 0;
}

bool RecordingDesktop::set_cursor_pos(int x, int y) {
    std::lock_guard lock(mutex_);
    return record("cursor", "cursor " + std::to_string(x) + " " + std::to_string(y));
}

bool RecordingDesktop::move_pointer_relative(int dx, int dy) {
    std::lock_guard lock(mutex_);
    return record("move", "move " + std::to_string(dx) + " " + std::to_string(dy));
}

bool RecordingDesktop::key_event(int code, bool down) {
    std::lock_guard lock(mutex_);
    // The held set follows the call even if "key" is scripted to fail. Being a set, it keeps a key
    // pressed twice only once, so it gets one release.
    if (down) {
        held_keys_.insert(code);
    } else {
        held_keys_.erase(code);
    }
    return record("key", "key " + key_text(code) + (down ? " down" : " up"));
}

// Leaves `held_keys_` alone: a combination counts as pressed and let go within the one call, and
// is a single event such as "combo" followed by its keys.
bool RecordingDesktop::key_combination(const std::vector<int>& codes) {
    std::lock_guard lock(mutex_);
    std::string line = "combo";
    for (int c : codes) {
        line += ' ';
        line += key_text(c);
    }
    return record("combo", line);
}

bool RecordingDesktop::mouse_button(MouseButton button, bool down) {
    std::lock_guard lock(mutex_);
    if (down) {
        held_buttons_.insert(button);
    } else {
        held_buttons_.erase(button);
    }
    return record("button",
                  std::string("button ") + button_text(button) + (down ? " down" : " up"));
}

bool RecordingDesktop::scroll(int amount) {
    std::lock_guard lock(mutex_);
    return record("wheel", "wheel " + std::to_string(amount));
}

bool RecordingDesktop::scroll_horizontal(int amount) {
    std::lock_guard lock(mutex_);
    return record("hwheel", "hwheel " + std::to_string(amount));
}

// Writes the same "up" lines as separate calls would, keys before buttons. The sets are ordered by
// value, so the releases come in order of key code, not of pressing. With nothing held, no line is
// added.
void RecordingDesktop::release_held_input() {
    std::lock_guard lock(mutex_);
    for (int code : held_keys_) record("key", "key " + key_text(code) + " up");
    for (MouseButton b : held_buttons_)
        record("button", std::string("button ") + button_text(b) + " up");
    held_keys_.clear();
    held_buttons_.clear();
}

std::optional<ScreenSize> RecordingDesktop::screen_size() {
    std::lock_guard lock(mutex_);
    if (!record("screen_size", "screen_size")) return std::nullopt;
    return screen_;
}

void RecordingDesktop::set_monitors(std::vector<Monitor> monitors) {
    std::lock_guard lock(mutex_);
    monitors_ = std::move(monitors);
}

void RecordingDesktop::set_window_rect(WindowId window, ScreenRect rect) {
    std::lock_guard lock(mutex_);
    window_rects_[window] = rect;
}

// Queries, not recorded as events (the pointer reads them twice a second).
std::vector<Monitor> RecordingDesktop::monitors() {
    std::lock_guard lock(mutex_);
    // A scripted failure shows as an empty list. Without a scripted layout the single monitor is
    // built from `screen_` on each call, so it follows a later change of the screen size.
    if (failing_.count("monitors")) return {};
    if (monitors_) return *monitors_;
    return {Monitor{{0, 0, screen_.width, screen_.height}, true, "screen"}};
}

std::optional<ScreenRect> RecordingDesktop::window_rect(WindowId window) {
    std::lock_guard lock(mutex_);
    // Rectangles are kept apart from `windows_`: a window added without one has no rectangle, and
    // one can be set for a window that was not added.
    const auto it = window_rects_.find(window);
    if (it == window_rects_.end()) return std::nullopt;
    return it->second;
}

std::optional<ScreenImage> RecordingDesktop::capture_screen() {
    std::lock_guard lock(mutex_);
    if (!record("capture", "capture")) return std::nullopt;
    ScreenImage image{screen_.width, screen_.height, {}};
    // Three bytes a pixel, widened before multiplying so that the product is not computed in int.
    // At 1920 x 1080 this makes 6,220,800 bytes, of which the loop sets the first of each three.
    image.rgb.assign(static_cast<std::size_t>(screen_.width) * screen_.height * 3, 0);
    for (std::size_t i = 0; i < image.rgb.size(); i += 3) image.rgb[i] = 200;  // a red screen
    return image;
}

bool RecordingDesktop::set_clipboard_image(const ClipboardImage& image) {
    std::lock_guard lock(mutex_);
    // On failure the previous picture stays on the clipboard.
    if (!record("clipboard", "clipboard")) return false;
    clipboard_ = image;
    return true;
}

WindowId RecordingDesktop::foreground_window() {
    std::lock_guard lock(mutex_);
    return foreground_;
}

std::optional<std::string> RecordingDesktop::window_title(WindowId window) {
    std::lock_guard lock(mutex_);
    // An empty result means a scripted failure or an unknown window; a known window without a
    // title gives an empty string instead.
    if (failing_.count("title")) return std::nullopt;
    const auto it = windows_.find(window);
    if (it == windows_.end()) return std::nullopt;
    return it->second.title;
}

bool RecordingDesktop::is_minimized(WindowId window) {
    std::lock_guard lock(mutex_);
    const auto it = windows_.find(window);
    return it != windows_.end() && it->second.minimized;
}

bool RecordingDesktop::is_visible(WindowId window) {
    std::lock_guard lock(mutex_);
    return windows_.count(window) > 0;
}

bool RecordingDesktop::focus_previous_window(bool backwards, WindowId passed_over) {
    // Without the switch nothing is recorded, and false tells the caller to use its keys. With it,
    // going backwards and passing over window 7 reads "focus previous window backwards not 7"; a
    // `passed_over` of 0 adds nothing.
    if (!switches_windows_) return false;
    std::lock_guard lock(mutex_);
    return record("focus previous window",
                  std::string("focus previous window") + (backwards ? " backwards" : "") +
                      (passed_over != 0 ? " not " + std::to_string(passed_over) : ""));
}

bool RecordingDesktop::show_desktop() {
    if (!shows_desktop_) return false;
    std::lock_guard lock(mutex_);
    return record("show desktop", "show desktop");
}

bool RecordingDesktop::minimize(WindowId window) {
    std::lock_guard lock(mutex_);
    if (!record("minimize", "minimize " + std::to_string(window))) return false;
    // Indexing creates an entry for a window that was not added, which `is_visible()` then reports
    // as visible. The maximized flag is left as it was.
    windows_[window].minimized = true;
    return true;
}

bool RecordingDesktop::maximize(WindowId window) {
    std::lock_guard lock(mutex_);
    if (!record("maximize", "maximize " + std::to_string(window))) return false;
    windows_[window].minimized = false;
    windows_[window].maximized = true;
    return true;
}

bool RecordingDesktop::restore(WindowId window) {
    std::lock_guard lock(mutex_);
    if (!record("restore", "restore " + std::to_string(window))) return false;
    windows_[window].minimized = false;
    windows_[window].maximized = false;
    return true;
}

bool RecordingDesktop::request_close(WindowId window) {
    std::lock_guard lock(mutex_);
    // Only the request is recorded: the window stays in `windows_` and remains visible to later
    // queries.
    return record("close", "close " + std::to_string(window));
}

bool RecordingDesktop::activate(WindowId window) {
    std::lock_guard lock(mutex_);
    if (!record("activate", "activate " + std::to_string(window))) return false;
    foreground_ = window;
    return true;
}

std::vector<WindowId> RecordingDesktop::windows_below(WindowId window) {
    std::lock_guard lock(mutex_);
    // With a stacking of 5, 7, 9, asking for 7 gives 9. The bottom window and one not in the
    // stacking both give an empty list.
    const auto it = std::find(stacking_.begin(), stacking_.end(), window);
    if (it == stacking_.end()) return {};
    return std::vector<WindowId>(it + 1, stacking_.end());
}

WindowId RecordingDesktop::top_level(WindowId window) {
    std::lock_guard lock(mutex_);
    const auto it = top_level_.find(window);
    // A window without a scripted parent is its own top level.
    return it == top_level_.end() ? window : it->second;
}

bool RecordingDesktop::set_always_on_top(WindowId window, bool on) {
    std::lock_guard lock(mutex_);
    return record("topmost", "topmost " + std::to_string(window) + (on ? " on" : " off"));
}

bool RecordingDesktop::set_opacity(WindowId window, double opacity) {
    std::lock_guard lock(mutex_);
    char text[64];
    // Two decimals keep the line stable for comparison: 0.5 on window 7 reads "opacity 7 0.50".
    // The cast matches the window id to `%llu`.
    std::snprintf(text, sizeof(text), "opacity %llu %.2f", static_cast<unsigned long long>(window),
                  opacity);
    return record("opacity", text);
}

bool RecordingDesktop::set_click_through(WindowId window, bool on) {
    std::lock_guard lock(mutex_);
    return record("click_through",
                  "click_through " + std::to_string(window) + (on ? " on" : " off"));
}

HotKeyStatus RecordingDesktop::register_hot_key(std::function<void()> on_press) {
    std::lock_guard lock(mutex_);
    // A scripted failure is reported as `taken`, and a callback registered earlier stays in place.
    if (!record("hot_key", "hot_key register")) return HotKeyStatus::taken;
    hot_key_ = std::move(on_press);
    return HotKeyStatus::registered;
}

void RecordingDesktop::unregister_hot_key() {
    std::lock_guard lock(mutex_);
    // The result is ignored: the callback is dropped even when "hot_key" is scripted to fail.
    record("hot_key", "hot_key unregister");
    hot_key_ = nullptr;
}

bool RecordingDesktop::keep_awake(bool on) {
    std::lock_guard lock(mutex_);
    if (!record("keep_awake", std::string("keep_awake ") + (on ? "on" : "off"))) return false;
    awake_ = on;
    return true;
}

}  // namespace kelmtor
