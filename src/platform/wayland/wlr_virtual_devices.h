#pragma once

#include <memory>

#include "core/clock.h"
#include "platform/evdev/evdev_input.h"
#include "platform/wayland/wayland_button_guardian.h"
#include "platform/wayland/wlr_virtual_calls.h"

namespace kelmtor {

// A wlroots compositor's virtual pointer and keyboard as input devices.
class WlrVirtualDevices final : public EvdevDevices {
  public:
    // `guardian`, when given, is told of every button, to let go of them
    // should the program die.
    explicit WlrVirtualDevices(std::unique_ptr<WlrVirtualCalls> calls,
                               Clock& clock = system_clock(),
                               std::unique_ptr<WaylandButtonGuardian> guardian = nullptr);

    bool pointer_to(int x, int y, const ScreenRect& desktop) override;
    bool pointer_by(int dx, int dy) override;
    bool button(int code, bool down) override;
    bool wheel(bool horizontal, int units) override;
    bool key(int code, bool down) override;
    std::optional<ScreenRect> desktop_area() override;
    void settle() override;

    // The scroll distance of one wheel notch, in surface pixels, as libinput
    // reports one.
    static constexpr double kNotchDistance = 15.0;
    // The modifier masks of the keymap the connection gives its keyboard (a
    // US keyboard's): Shift, Control, Mod1 (Alt) and Mod4 (Super).
    static constexpr std::uint32_t kShiftMask = 1u << 0, kControlMask = 1u << 2,
                                   kAltMask = 1u << 3, kSuperMask = 1u << 6;

  private:
    std::uint32_t now();

    std::unique_ptr<WaylandButtonGuardian> guardian_;
    std::unique_ptr<WlrVirtualCalls> calls_;
    Clock& clock_;
    int wheel_rest_[2] = {0, 0};
    // The modifier keys held, as the keymap's modifier masks.
    std::uint32_t modifiers_ = 0;
};

}  // namespace kelmtor
