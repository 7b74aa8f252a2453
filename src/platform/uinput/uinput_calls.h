#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace kelmtor {

// One input event as the kernel takes it (type EV_*, code, value).
struct InputEvent {
    std::uint16_t type = 0;
    std::uint16_t code = 0;
    std::int32_t value = 0;

    bool operator==(const InputEvent&) const = default;
};

// An absolute axis of a device: its code (ABS_*) and range.
struct AbsoluteAxis {
    std::uint16_t code = 0;
    std::int32_t minimum = 0;
    std::int32_t maximum = 0;
};

// What a virtual device says it can send.
struct UinputDeviceSpec {
    std::string name;
    std::uint16_t vendor = 0;
    std::uint16_t product = 0;
    std::vector<int> keys;  // KEY_* and BTN_*
    std::vector<int> relative_axes;  // REL_*
    std::vector<AbsoluteAxis> absolute_axes;
};

// The raw calls on /dev/uinput, behind a seam so that the devices' event
// sequences are tested without the kernel.
class UinputCalls {
  public:
    virtual ~UinputCalls() = default;
    // Makes a device; a handle of 0 or more, or -1 with `error()` saying why.
    virtual int create(const UinputDeviceSpec& spec) = 0;
    // Writes the events in one go: a device's readers see them together.
    virtual bool emit(int handle, const std::vector<InputEvent>& events) = 0;
    // Removes the device; the kernel lets go of whatever it still holds.
    virtual void destroy(int handle) = 0;
    virtual std::string error() const = 0;
};

// The kernel's uinput (/dev/uinput, or `path`).
std::unique_ptr<UinputCalls> kernel_uinput(std::string path = "/dev/uinput");

}  // namespace kelmtor
