#pragma once

#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "core/clock.h"
#include "platform/desktop.h"
#include "platform/desktop_input.h"

namespace kelmtor {

// Virtual input devices that speak the Linux input codes (KEY_*, BTN_*): the
// kernel's uinput devices, or a Wayland compositor's virtual pointer and
// keyboard. Each call is one complete event, delivered at once.
class EvdevDevices {
  public:
    virtual ~EvdevDevices() = default;
    // Puts the pointer on pixel (x, y) of `desktop`, the rectangle that holds
    // every monitor, in the same coordinates.
    virtual bool pointer_to(int x, int y, const ScreenRect& desktop) = 0;
    // A relative move; false when the devices have none (an absolute move
    // stands in for it then).
    virtual bool pointer_by(int dx, int dy) = 0;
    virtual bool button(int code, bool down) = 0;
    // Wheel units (120 a notch of a common wheel): positive turns the wheel
    // away from the user, or to the right.
    virtual bool wheel(bool horizontal, int units) = 0;
    virtual bool key(int code, bool down) = 0;
    // The desktop's rectangle as the devices' side knows it (a compositor
    // tells its outputs); empty when it does not.
    virtual std::optional<ScreenRect> desktop_area() { return std::nullopt; }
    // Waits (briefly) until the events sent so far have been taken: after
    // letting go of everything, the program may end at once.
    virtual void settle() {}
};

// Where the desktop lies (the rectangle around all monitors), asked when the
// devices cannot tell; empty when not known.
using DesktopAreaSource = std::function<std::optional<ScreenRect>()>;

// The smallest rectangle that holds every monitor; empty for none.
std::optional<ScreenRect> desktop_area_of(const std::vector<Monitor>& monitors);

// The area of `desktop`'s monitors, as its screen tells them when asked; the
// desktop must outlive the source.
DesktopAreaSource desktop_area_source(const Desktop& desktop);

// The key (a Linux key code) that types a letter or digit in the user's
// keyboard layout now; empty when not known (the key of a US keyboard then).
// Devices that bring a keymap of their own need none.
using KeyLayout = std::function<std::optional<int>(int code)>;

// The layout of `desktop`'s session, asked at every letter or digit; the
// desktop must outlive it.
KeyLayout desktop_key_layout(const Desktop& desktop);

// The input role on virtual Linux input devices: the program's key codes and
// buttons in the devices' codes, the keys and buttons held so that every way
// out lets go of them, and pointer positions in desktop pixels.
class EvdevInput final : public DesktopInput {
  public:
    // `area` is asked at most once a second (by `clock`), and only while the
    // devices do not know the desktop's rectangle themselves; `layout` at
    // every letter and digit.
    EvdevInput(std::unique_ptr<EvdevDevices> devices, DesktopAreaSource area,
               Clock& clock = system_clock(), KeyLayout layout = {});
    ~EvdevInput() override;
    EvdevInput(const EvdevInput&) = delete;
    EvdevInput& operator=(const EvdevInput&) = delete;

    bool set_cursor_pos(int x, int y) override;
    bool move_pointer_relative(int dx, int dy) override;
    bool key_event(int code, bool down) override;
    bool key_combination(const std::vector<int>& codes) override;
    bool mouse_button(MouseButton button, bool down) override;
    bool scroll(int amount) override;
    bool scroll_horizontal(int amount) override;
    void release_held_input() override;

  private:
    std::optional<ScreenRect> area_locked();
    bool key_locked(int code, bool down);

    std::mutex mutex_;
    std::unique_ptr<EvdevDevices> devices_;
    DesktopAreaSource area_source_;
    Clock& clock_;
    KeyLayout layout_;
    std::optional<ScreenRect> area_;
    double area_asked_at_ = -1e9;
    std::optional<std::pair<int, int>> position_;
    // Held keys as device codes, in the order pressed.
    std::vector<int> held_keys_;
    std::set<int> held_buttons_;
    // The device key each letter or digit held went down on.
    std::map<int, int> pressed_on_;
};

}  // namespace kelmtor
