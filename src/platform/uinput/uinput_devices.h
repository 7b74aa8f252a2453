#pragma once

#include <memory>
#include <optional>
#include <string>

#include "platform/evdev/evdev_input.h"
#include "platform/uinput/uinput_calls.h"

namespace kelmtor {

// Two kernel input devices, made once and kept until this object goes: a
// pointer with absolute axes, the mouse buttons and both wheels (libinput
// takes it for a mouse that jumps to where it is told, with no acceleration,
// mapped across the whole desktop), and a keyboard with every key the program
// sends. Under X11 and every Wayland compositor alike.
class UinputDevices final : public EvdevDevices {
  public:
    // The range of both absolute axes: 0 to `kAxisRange` - 1.
    static constexpr int kAxisRange = 32768;

    // Makes both devices; null, with `error` saying why, when one cannot be made.
    static std::unique_ptr<UinputDevices> open(std::unique_ptr<UinputCalls> calls,
                                               std::string* error = nullptr);
    ~UinputDevices() override;

    bool pointer_to(int x, int y, const ScreenRect& desktop) override;
    bool pointer_by(int dx, int dy) override;
    bool button(int code, bool down) override;
    bool wheel(bool horizontal, int units) override;
    bool key(int code, bool down) override;

  private:
    UinputDevices(std::unique_ptr<UinputCalls> calls, int pointer, int keyboard);

    std::unique_ptr<UinputCalls> calls_;
    int pointer_ = -1;
    int keyboard_ = -1;
    std::optional<std::pair<int, int>> last_axes_;
    // Wheel units not yet sent as whole notches, vertical and horizontal.
    int wheel_rest_[2] = {0, 0};
};

}  // namespace kelmtor
