#pragma once

// The desktop backends this build has, in the order platform/CMakeLists.txt
// names them; it writes the list (desktop_backends.cpp in the build tree).
// Each backend folder defines the function its kind asks for:
//   std::unique_ptr<Desktop> open_<name>_desktop(std::string* why);
//   std::unique_ptr<DesktopInput> open_<name>_input(const Desktop& desktop, std::string* why);
// and returns null, saying why, when its desktop or devices do not answer.

#include <memory>
#include <string>
#include <vector>

#include "platform/desktop.h"

namespace kelmtor {

// A window system: plays all four roles.
struct WindowSystemBackend {
    const char* name;
    std::unique_ptr<Desktop> (*open)(std::string* why);
};

// A backend of input only.
struct InputBackend {
    const char* name;
    std::unique_ptr<DesktopInput> (*open)(const Desktop& desktop, std::string* why);
};

const std::vector<WindowSystemBackend>& window_system_backends();
const std::vector<InputBackend>& input_backends();

}  // namespace kelmtor
