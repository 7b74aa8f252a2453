#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "platform/desktop.h"

namespace kelmtor {

// The requests of a wlroots compositor's virtual pointer
// (zwlr_virtual_pointer_v1) and virtual keyboard (zwp_virtual_keyboard_v1),
// behind a seam so that the event sequences are tested without a compositor.
// Times are milliseconds of a monotonic clock; axis values are in the
// protocol's surface units (wl_fixed).
class WlrVirtualCalls {
  public:
    virtual ~WlrVirtualCalls() = default;
    virtual void motion(std::uint32_t time, double dx, double dy) = 0;
    virtual void motion_absolute(std::uint32_t time, std::uint32_t x, std::uint32_t y,
                                 std::uint32_t x_extent, std::uint32_t y_extent) = 0;
    virtual void button(std::uint32_t time, std::uint32_t button, bool pressed) = 0;
    // axis: 0 vertical, 1 horizontal (wl_pointer's numbering).
    virtual void axis(std::uint32_t time, std::uint32_t axis, double value) = 0;
    virtual void axis_discrete(std::uint32_t time, std::uint32_t axis, double value,
                               std::int32_t discrete) = 0;
    virtual void axis_source_wheel() = 0;
    virtual void frame() = 0;
    virtual void key(std::uint32_t time, std::uint32_t key, bool pressed) = 0;
    // The keyboard's modifier state in the masks of the keymap it was given.
    virtual void modifiers(std::uint32_t depressed, std::uint32_t latched, std::uint32_t locked,
                           std::uint32_t group) = 0;
    // Sends what was asked and reads what the compositor said; false once the
    // connection is lost.
    virtual bool flush() = 0;
    // Waits up to `seconds` until the compositor has handled every request so far.
    virtual void settle(double seconds) = 0;
    // The rectangle around the compositor's outputs, in its logical pixels.
    virtual std::optional<ScreenRect> outputs_area() = 0;
};

// The compositor of WAYLAND_DISPLAY (or `display`), with a virtual pointer
// and (unless `with_keyboard` is false) a virtual keyboard made at once;
// null, with `error` saying why, when it does not answer or offers either
// protocol not.
std::unique_ptr<WlrVirtualCalls> connect_wlr_virtual_input(const char* display = nullptr,
                                                           std::string* error = nullptr,
                                                           bool with_keyboard = true);

}  // namespace kelmtor
