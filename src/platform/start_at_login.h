#pragma once

// Whether the program starts with the user's desktop session: an XDG
// autostart entry on Linux desktops, a value under the current user's Run key
// on Windows. The state is always read from the system, so an entry the user
// removed by other means reads as off.

#include <filesystem>
#include <memory>
#include <string>

namespace kelmtor {

class StartAtLogin {
  public:
    virtual ~StartAtLogin() = default;

    // Whether the desktop starts the program at login.
    virtual bool enabled() = 0;
    // Adds or removes the entry; false (with the reason in `error`) when that failed.
    virtual bool set_enabled(bool on, std::string& error) = 0;
    // Where the entry lives, as messages name it.
    virtual std::string place() const = 0;
};

// The entry for this desktop that starts `program`.
std::unique_ptr<StartAtLogin> create_start_at_login(const std::filesystem::path& program);

}  // namespace kelmtor
