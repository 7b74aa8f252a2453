/*
 * Puts the evdev input on a wlroots compositor's virtual devices, which take over both the
 * connection and the guardian process.
 */
#include "platform/wayland/wayland_input.h"

#include "platform/wayland/wlr_virtual_devices.h"

namespace kelmtor {

std::unique_ptr<DesktopInput> open_wayland_input(DesktopAreaSource area, std::string* error,
                                                 const char* display) {
    // Started before the connection opens, so that the guardian holds none of it.
    auto guardian = std::make_unique<WaylandButtonGuardian>(display);
    auto calls = connect_wlr_virtual_input(display, error);
    // Returning here also destroys the guardian, which closes its pipe and waits for its process
    // to end.
    if (!calls) return nullptr;
    return std::make_unique<EvdevInput>(
        std::make_unique<WlrVirtualDevices>(std::move(calls), system_clock(), std::move(guardian)),
        std::move(area));
}

std::unique_ptr<DesktopInput> open_wayland_input(const Desktop& desktop, std::string* error) {
    return open_wayland_input(desktop_area_source(desktop), error);
}

}  // namespace kelmtor
