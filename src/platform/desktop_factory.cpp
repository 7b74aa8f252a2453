/*
 * Picks the desktop backend at compile time: Windows builds construct theirs directly and report
 * an empty reason, while other builds ask X11Desktop for both.
 */
#include "platform/desktop.h"

#ifdef _WIN32
#include "platform/win32/win32_desktop.h"
#else
#include "platform/x11/x11_desktop.h"
#endif

namespace kelmtor {

std::unique_ptr<Desktop> create_desktop() {
#ifdef _WIN32
    return std::make_unique<Win32Desktop>();
#else
    return X11Desktop::open();
#endif
}

std::string missing_desktop_reason() {
#ifdef _WIN32
    return {};
#else
    return X11Desktop::unavailable_reason();
#endif
}

}  // namespace kelmtor
