#include "platform/evdev/evdev_input.h"

#include <linux/input-event-codes.h>

#include <algorithm>

#include "platform/evdev/evdev_keys.h"

namespace kelmtor {

DesktopAreaSource desktop_area_source(const Desktop& desktop) {
    return [screen = &desktop.screen()] { return desktop_area_of(screen->monitors()); };
}

KeyLayout desktop_key_layout(const Desktop& desktop) {
    return [session = &desktop.session()](int code) { return session->layout_key(code); };
}

std::optional<ScreenRect> desktop_area_of(const std::vector<Monitor>& monitors) {
    if (monitors.empty()) return std::nullopt;
    int left = monitors[0].area.x, top = monitors[0].area.y;
    int right = left + monitors[0].area.width, bottom = top + monitors[0].area.height;
    for (const Monitor& m : monitors) {
        left = std::min(left, m.area.x);
        top = std::min(top, m.area.y);
        right = std::max(right, m.area.x + m.area.width);
        bottom = std::max(bottom, m.area.y + m.area.height);
    }
    if (right <= left || bottom <= top) return std::nullopt;
    return ScreenRect{left, top, right - left, bottom - top};
}

EvdevInput::EvdevInput(std::unique_ptr<EvdevDevices> devices, DesktopAreaSource area,
                       Clock& clock, KeyLayout layout)
    : devices_(std::move(devices)),
      area_source_(std::move(area)),
      clock_(clock),
      layout_(std::move(layout)) {}

EvdevInput::~EvdevInput() {
    release_held_input();
}

std::optional<ScreenRect> EvdevInput::area_locked() {
    if (auto own = devices_->desktop_area()) return own;
    const double now = clock_.monotonic_seconds();
    if (area_source_ && now - area_asked_at_ >= 1.0) {
        area_asked_at_ = now;
        if (auto asked = area_source_()) area_ = asked;
    }
    return area_;
}

bool EvdevInput::set_cursor_pos(int x, int y) {
    std::lock_guard lock(mutex_);
    const auto area = area_locked();
    if (!area) return false;
    x = std::clamp(x, area->x, area->x + area->width - 1);
    y = std::clamp(y, area->y, area->y + area->height - 1);
    if (!devices_->pointer_to(x, y, *area)) return false;
    position_ = {x, y};
    return true;
}

bool EvdevInput::move_pointer_relative(int dx, int dy) {
    std::lock_guard lock(mutex_);
    if (devices_->pointer_by(dx, dy)) {
        if (position_) position_ = {position_->first + dx, position_->second + dy};
        return true;
    }
    // Without relative motion: from where this program put the pointer last.
    const auto area = area_locked();
    if (!position_ || !area) return false;
    const int x = std::clamp(position_->first + dx, area->x, area->x + area->width - 1);
    const int y = std::clamp(position_->second + dy, area->y, area->y + area->height - 1);
    if (!devices_->pointer_to(x, y, *area)) return false;
    position_ = {x, y};
    return true;
}

bool EvdevInput::key_locked(int code, bool down) {
    int key = evdev_key(code);
    // The devices' keys are places on a keyboard: a letter goes on the key
    // that types it in the user's layout (Ctrl+Z on a German keyboard is the
    // key a US one has Y on). A release goes on the key its press went on,
    // though the layout may have changed in between.
    const bool letter_or_digit = (code >= 'A' && code <= 'Z') || (code >= '0' && code <= '9');
    if (letter_or_digit && layout_) {
        const auto pressed = pressed_on_.find(code);
        if (!down && pressed != pressed_on_.end()) {
            key = pressed->second;
        } else if (const auto placed = layout_(code); placed && *placed > 0 &&
                                                      *placed <= KEY_MICMUTE) {
            key = *placed;
        }
        if (down) {
            pressed_on_[code] = key;
        } else {
            pressed_on_.erase(code);
        }
    }
    if (key == 0) return false;
    // A press that reports failure may still have reached the desktop: it is
    // let go of all the same when the program lets go of everything.
    const bool ok = devices_->key(key, down);
    const auto it = std::find(held_keys_.begin(), held_keys_.end(), key);
    if (down && it == held_keys_.end()) held_keys_.push_back(key);
    if (!down && it != held_keys_.end()) held_keys_.erase(it);
    return ok;
}

bool EvdevInput::key_event(int code, bool down) {
    std::lock_guard lock(mutex_);
    return key_locked(code, down);
}

bool EvdevInput::key_combination(const std::vector<int>& codes) {
    std::lock_guard lock(mutex_);
    bool ok = true;
    for (int code : codes) ok = key_locked(code, true) && ok;
    for (auto it = codes.rbegin(); it != codes.rend(); ++it) ok = key_locked(*it, false) && ok;
    return ok;
}

bool EvdevInput::mouse_button(MouseButton button, bool down) {
    std::lock_guard lock(mutex_);
    const int code = button == MouseButton::left ? BTN_LEFT : BTN_RIGHT;
    const bool ok = devices_->button(code, down);
    if (down) {
        held_buttons_.insert(code);
    } else {
        held_buttons_.erase(code);
    }
    return ok;
}

bool EvdevInput::scroll(int amount) {
    if (amount == 0) return true;
    std::lock_guard lock(mutex_);
    return devices_->wheel(false, amount);
}

bool EvdevInput::scroll_horizontal(int amount) {
    if (amount == 0) return true;
    std::lock_guard lock(mutex_);
    return devices_->wheel(true, amount);
}

void EvdevInput::release_held_input() {
    std::lock_guard lock(mutex_);
    if (held_keys_.empty() && held_buttons_.empty()) return;
    // The last pressed first, as a person lets go of a chord.
    for (auto it = held_keys_.rbegin(); it != held_keys_.rend(); ++it) devices_->key(*it, false);
    held_keys_.clear();
    pressed_on_.clear();
    for (int code : held_buttons_) devices_->button(code, false);
    held_buttons_.clear();
    devices_->settle();
}

}  // namespace kelmtor
