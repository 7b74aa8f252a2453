/*
 * Puts the evdev input on a pair of uinput devices: the shorter overload takes area and key layout
 * from the desktop and calls the longer one, which makes the devices and hands them over.
 */
#include "platform/uinput/uinput_input.h"

#include "platform/uinput/uinput_devices.h"

namespace kelmtor {

std::unique_ptr<DesktopInput> open_uinput_input(DesktopAreaSource area, std::string* error,
                                                const std::string& path, KeyLayout layout) {
    auto devices = UinputDevices::open(kernel_uinput(path), error);
    // `error` was already filled by UinputDevices::open.
    if (!devices) return nullptr;
    return std::make_unique<EvdevInput>(std::move(devices), std::move(area), system_clock(),
                                        std::move(layout));
}

std::unique_ptr<DesktopInput> open_uinput_input(const Desktop& desktop, std::string* error) {
    return open_uinput_input(desktop_area_source(desktop), error, "/dev/uinput",
                             desktop_key_layout(desktop));
}

}  // namespace kelmtor
