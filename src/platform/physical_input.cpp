#include "platform/physical_input.h"

#ifdef _WIN32
#include "platform/win32/win32_physical_input.h"
#else
#include "platform/x11/x11_physical_input.h"
#endif

namespace kelmtor {

bool is_injecting_device(std::string_view name) {
    // "Virtual core XTEST pointer", "Virtual core XTEST keyboard", and those of
    // further master devices ("<master> XTEST pointer").
    return name.find("XTEST") != std::string_view::npos || name.starts_with("Kelmtor virtual");
}

std::unique_ptr<PhysicalInput> create_physical_input(std::string* why) {
#ifdef _WIN32
    return Win32PhysicalInput::open(why);
#else
    return X11PhysicalInput::open(nullptr, why);
#endif
}

}  // namespace kelmtor
