/*
 * Finds the session's desktop by trying the build's window systems in list order and keeping the
 * first that opens. When another input is asked for, it is opened against that desktop, and the
 * two are joined in a new Desktop whose other three roles share ownership of the found one.
 * Failures come back as null, with a sentence in `why` if the caller gave one.
 */
#include <utility>

#include "platform/desktop.h"
#include "platform/desktop_backends.h"

namespace kelmtor {
namespace {

void tell(std::string* why, std::string text) {
    if (why) *why = std::move(text);
}

}  // namespace

Desktop::Desktop(std::shared_ptr<DesktopInput> input, std::shared_ptr<WindowSystem> windows,
                 std::shared_ptr<DesktopScreen> screen, std::shared_ptr<SessionServices> session)
    : windows_(std::move(windows)),
      screen_(std::move(screen)),
      session_(std::move(session)),
      input_(std::move(input)) {}

// Pointers that share no ownership: the roles live as long as their owner.
Desktop::Desktop(DesktopInput& input, WindowSystem& windows, DesktopScreen& screen,
                 SessionServices& session)
    : windows_(std::shared_ptr<void>(), &windows),
      screen_(std::shared_ptr<void>(), &screen),
      session_(std::shared_ptr<void>(), &session),
      input_(std::shared_ptr<void>(), &input) {}

// The replaced input is not closed here: it lives on inside `desktop`, at least until the result
// lets go of the three roles it borrows.
std::unique_ptr<Desktop> with_input(std::shared_ptr<const Desktop> desktop,
                                    std::shared_ptr<DesktopInput> input) {
    // Each role shares the ownership of the whole desktop.
    return std::make_unique<Desktop>(
        std::move(input), std::shared_ptr<WindowSystem>(desktop, &desktop->windows()),
        std::shared_ptr<DesktopScreen>(desktop, &desktop->screen()),
        std::shared_ptr<SessionServices>(desktop, &desktop->session()));
}

std::unique_ptr<Desktop> create_desktop(const std::string& input_backend, std::string* why) {
    std::string reasons;
    for (const WindowSystemBackend& system : window_system_backends()) {
        std::string reason;
        auto desktop = system.open(&reason);
        if (!desktop) {
            // The first window system's reason is the one the user can act on.
            if (reasons.empty()) reasons = reason;
            continue;
        }
        if (input_backend.empty() || input_backend == system.name) return desktop;
        std::string failure;
        // A failure here ends the search: later window systems are not tried, since this one has
        // already answered.
        auto input = open_input_backend(input_backend, *desktop, &failure);
        if (!input) {
            tell(why, "The input backend " + input_backend + " cannot be used: " + failure);
            return nullptr;
        }
        // Moving the pointer leaves the desktop object at its address, so the reference the input
        // was opened with stays valid.
        return with_input(std::move(desktop), std::move(input));
    }
    // `reasons` is also empty when every system failed without giving a reason.
    tell(why, reasons.empty() ? "This build of Kelmtor has no backend for this desktop." : reasons);
    return nullptr;
}

std::vector<std::string> input_backend_names() {
    std::vector<std::string> names;
    for (const auto& system : window_system_backends()) names.emplace_back(system.name);
    for (const auto& backend : input_backends()) names.emplace_back(backend.name);
    return names;
}

std::unique_ptr<DesktopInput> open_input_backend(const std::string& name, const Desktop& desktop,
                                                 std::string* why) {
    for (const InputBackend& backend : input_backends()) {
        // The first match decides, even when it returns null; `why` is then the backend's to fill.
        if (name == backend.name) return backend.open(desktop, why);
    }
    tell(why, "this build has no input backend of that name");
    return nullptr;
}

}  // namespace kelmtor
