#include "platform/wayland/wlr_virtual_devices.h"

#include <linux/input-event-codes.h>

#include <cmath>

namespace kelmtor {

WlrVirtualDevices::WlrVirtualDevices(std::unique_ptr<WlrVirtualCalls> calls, Clock& clock,
                                     std::unique_ptr<WaylandButtonGuardian> guardian)
    : guardian_(std::move(guardian)), calls_(std::move(calls)), clock_(clock) {}

std::uint32_t WlrVirtualDevices::now() {
    return static_cast<std::uint32_t>(
        static_cast<std::uint64_t>(clock_.monotonic_seconds() * 1000.0));
}

// The compositor puts the pointer at x / x_extent of the width around its
// outputs. Twice the pixel plus one over twice the width is the pixel's middle,
// which no rounding moves onto a neighbour.
bool WlrVirtualDevices::pointer_to(int x, int y, const ScreenRect& desktop) {
    if (desktop.width <= 0 || desktop.height <= 0) return false;
    const auto ax = static_cast<std::uint32_t>(2 * (x - desktop.x) + 1);
    const auto ay = static_cast<std::uint32_t>(2 * (y - desktop.y) + 1);
    calls_->motion_absolute(now(), ax, ay, 2 * static_cast<std::uint32_t>(desktop.width),
                            2 * static_cast<std::uint32_t>(desktop.height));
    calls_->frame();
    return calls_->flush();
}

bool WlrVirtualDevices::pointer_by(int dx, int dy) {
    calls_->motion(now(), dx, dy);
    calls_->frame();
    return calls_->flush();
}

bool WlrVirtualDevices::button(int code, bool down) {
    if (guardian_) guardian_->button(static_cast<unsigned>(code), down);
    calls_->button(now(), static_cast<std::uint32_t>(code), down);
    calls_->frame();
    return calls_->flush();
}

// Wayland's vertical axis grows downwards: a wheel turned away from the user
// scrolls by a negative value. Whole notches go with their count, so that
// programs that step by notches step once per 120 units.
bool WlrVirtualDevices::wheel(bool horizontal, int units) {
    int& rest = wheel_rest_[horizontal ? 1 : 0];
    if ((rest > 0 && units < 0) || (rest < 0 && units > 0)) rest = 0;
    rest += units;
    const int notches = rest / 120;
    rest -= notches * 120;
    const std::uint32_t axis = horizontal ? 1 : 0;
    const int sign = horizontal ? 1 : -1;
    const double value = sign * units * kNotchDistance / 120.0;
    const std::uint32_t time = now();
    if (notches != 0) {
        calls_->axis_discrete(time, axis, value, sign * notches);
    } else {
        calls_->axis(time, axis, value);
    }
    // The source belongs to the axis named last: it comes after it.
    calls_->axis_source_wheel();
    calls_->frame();
    return calls_->flush();
}

namespace {

std::uint32_t modifier_mask(int code) {
    switch (code) {
        case KEY_LEFTSHIFT:
        case KEY_RIGHTSHIFT:
            return WlrVirtualDevices::kShiftMask;
        case KEY_LEFTCTRL:
        case KEY_RIGHTCTRL:
            return WlrVirtualDevices::kControlMask;
        case KEY_LEFTALT:
        case KEY_RIGHTALT:
            return WlrVirtualDevices::kAltMask;
        case KEY_LEFTMETA:
        case KEY_RIGHTMETA:
            return WlrVirtualDevices::kSuperMask;
        default:
            return 0;
    }
}

}  // namespace

// The compositor does not work out a virtual keyboard's modifiers from its
// keys: they follow each modifier key, as a real keyboard's state does.
bool WlrVirtualDevices::key(int code, bool down) {
    calls_->key(now(), static_cast<std::uint32_t>(code), down);
    if (const std::uint32_t mask = modifier_mask(code)) {
        const std::uint32_t held = down ? (modifiers_ | mask) : (modifiers_ & ~mask);
        if (held != modifiers_) {
            modifiers_ = held;
            calls_->modifiers(modifiers_, 0, 0, 0);
        }
    }
    return calls_->flush();
}

void WlrVirtualDevices::settle() {
    calls_->settle(0.5);
}

std::optional<ScreenRect> WlrVirtualDevices::desktop_area() {
    return calls_->outputs_area();
}

}  // namespace kelmtor
