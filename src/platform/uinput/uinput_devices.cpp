#include "platform/uinput/uinput_devices.h"

#include <linux/input-event-codes.h>

#include <cmath>

#include "platform/evdev/evdev_keys.h"

namespace kelmtor {
namespace {

constexpr std::uint16_t kVendor = 0x4b4d;  // "KM"

UinputDeviceSpec pointer_spec() {
    UinputDeviceSpec spec;
    spec.name = "Kelmtor virtual pointer";
    spec.vendor = kVendor;
    spec.product = 1;
    spec.keys = {BTN_LEFT, BTN_RIGHT, BTN_MIDDLE};
    spec.relative_axes = {REL_WHEEL, REL_HWHEEL, REL_WHEEL_HI_RES, REL_HWHEEL_HI_RES};
    spec.absolute_axes = {{ABS_X, 0, UinputDevices::kAxisRange - 1},
                          {ABS_Y, 0, UinputDevices::kAxisRange - 1}};
    return spec;
}

// Every key of a keyboard (KEY_ESC to KEY_MICMUTE), not just those the
// program sends: udev and libinput take a device for a keyboard only when it
// has the keys of one.
UinputDeviceSpec keyboard_spec() {
    UinputDeviceSpec spec;
    spec.name = "Kelmtor virtual keyboard";
    spec.vendor = kVendor;
    spec.product = 2;
    for (int key = KEY_ESC; key <= KEY_MICMUTE; ++key) spec.keys.push_back(key);
    return spec;
}

// The axis values that land on pixel `offset` of `length` pixels: the
// compositor scales the value by length / range and cuts it to whole pixels.
struct Span {
    int first;
    int last;
    int middle;
};

Span axis_span(int offset, int length) {
    const double per_pixel = static_cast<double>(UinputDevices::kAxisRange) / length;
    Span span{};
    span.first = static_cast<int>(std::ceil(offset * per_pixel));
    span.last = static_cast<int>(std::ceil((offset + 1) * per_pixel)) - 1;
    span.middle = static_cast<int>(std::floor((offset + 0.5) * per_pixel));
    if (span.last >= UinputDevices::kAxisRange) span.last = UinputDevices::kAxisRange - 1;
    if (span.middle > span.last) span.middle = span.last;
    return span;
}

InputEvent sync() {
    return {EV_SYN, SYN_REPORT, 0};
}

}  // namespace

std::unique_ptr<UinputDevices> UinputDevices::open(std::unique_ptr<UinputCalls> calls,
                                                   std::string* error) {
    const int pointer = calls->create(pointer_spec());
    if (pointer < 0) {
        if (error) *error = calls->error();
        return nullptr;
    }
    const int keyboard = calls->create(keyboard_spec());
    if (keyboard < 0) {
        if (error) *error = calls->error();
        calls->destroy(pointer);
        return nullptr;
    }
    return std::unique_ptr<UinputDevices>(new UinputDevices(std::move(calls), pointer, keyboard));
}

UinputDevices::UinputDevices(std::unique_ptr<UinputCalls> calls, int pointer, int keyboard)
    : calls_(std::move(calls)), pointer_(pointer), keyboard_(keyboard) {}

UinputDevices::~UinputDevices() {
    calls_->destroy(keyboard_);
    calls_->destroy(pointer_);
}

bool UinputDevices::pointer_to(int x, int y, const ScreenRect& desktop) {
    if (desktop.width <= 0 || desktop.height <= 0) return false;
    const Span sx = axis_span(x - desktop.x, desktop.width);
    const Span sy = axis_span(y - desktop.y, desktop.height);
    int ax = sx.middle, ay = sy.middle;
    // The kernel drops an axis value equal to the one before, so a move back
    // to the same place after the real mouse moved would never arrive: take
    // another value of the same pixel then.
    if (last_axes_ && last_axes_->first == ax && last_axes_->second == ay) {
        if (ax + 1 <= sx.last) {
            ax += 1;
        } else if (ax - 1 >= sx.first) {
            ax -= 1;
        }
    }
    if (!calls_->emit(pointer_, {{EV_ABS, ABS_X, ax}, {EV_ABS, ABS_Y, ay}, sync()})) return false;
    last_axes_ = {ax, ay};
    return true;
}

bool UinputDevices::pointer_by(int, int) {
    return false;
}

bool UinputDevices::button(int code, bool down) {
    return calls_->emit(pointer_, {{EV_KEY, static_cast<std::uint16_t>(code), down ? 1 : 0},
                                   sync()});
}

// As a high-resolution wheel reports: every unit on the fine axis, and a
// whole notch on the classic axis each time 120 units have added up.
bool UinputDevices::wheel(bool horizontal, int units) {
    int& rest = wheel_rest_[horizontal ? 1 : 0];
    if ((rest > 0 && units < 0) || (rest < 0 && units > 0)) rest = 0;
    rest += units;
    const int notches = rest / 120;
    rest -= notches * 120;
    std::vector<InputEvent> events;
    events.push_back({EV_REL, static_cast<std::uint16_t>(horizontal ? REL_HWHEEL_HI_RES
                                                                    : REL_WHEEL_HI_RES),
                      units});
    if (notches != 0)
        events.push_back(
            {EV_REL, static_cast<std::uint16_t>(horizontal ? REL_HWHEEL : REL_WHEEL), notches});
    events.push_back(sync());
    return calls_->emit(pointer_, events);
}

bool UinputDevices::key(int code, bool down) {
    return calls_->emit(keyboard_, {{EV_KEY, static_cast<std::uint16_t>(code), down ? 1 : 0},
                                    sync()});
}

}  // namespace kelmtor
