#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

namespace kelmtor {

// How much the user has done with the real mouse and keyboard since a source
// started: events of each kind, input that programs inject (this one's own
// included) left out.
struct PhysicalInputCounts {
    std::uint64_t pointer = 0;   // moves, button presses, wheel turns, touches
    std::uint64_t keyboard = 0;  // key presses
    bool operator==(const PhysicalInputCounts&) const = default;
};

// Watches the real input devices. The pipeline steps aside while the counts
// grow: a hand must not move the pointer the user is moving, nor press keys
// while the user types.
class PhysicalInput {
  public:
    virtual ~PhysicalInput() = default;
    // Any thread.
    virtual PhysicalInputCounts counts() const = 0;
};

// Whether a device of this name is one that programs inject input through
// rather than a real one: the X server's XTEST devices, and the program's own
// virtual devices of the kernel's uinput.
bool is_injecting_device(std::string_view name);

// The desktop's source: XInput2's raw events on X11, the low-level mouse and
// keyboard hooks on Windows. Null, with the reason in `why`, where the desktop
// gives no way to watch the real devices (an X server without XInput 2.2, no
// X display).
std::unique_ptr<PhysicalInput> create_physical_input(std::string* why = nullptr);

}  // namespace kelmtor
