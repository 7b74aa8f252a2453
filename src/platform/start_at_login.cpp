/*
 * Chooses the login entry for the platform at compile time: a Run key value on Windows, otherwise
 * an autostart entry under the user's XDG configuration directory.
 */
#include "platform/start_at_login.h"

#ifdef _WIN32
#include "platform/win32/win32_run_key.h"
#else
#include "core/paths.h"
#include "platform/xdg_autostart.h"
#endif

namespace kelmtor {

std::unique_ptr<StartAtLogin> create_start_at_login(const std::filesystem::path& program) {
#ifdef _WIN32
    // The quotes keep a program path with spaces in one piece on the command line.
    return std::make_unique<Win32RunKey>(L"Kelmtor", L"\"" + program.wstring() + L"\"");
#else
    return std::make_unique<XdgAutostart>(xdg_config_home(process_environment) / "autostart",
                                          program);
#endif
}

}  // namespace kelmtor
