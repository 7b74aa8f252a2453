#pragma once

#include <filesystem>
#include <string>

#include "platform/start_at_login.h"

namespace kelmtor {

// The XDG autostart entry "kelmtor.desktop" in a folder (normally
// $XDG_CONFIG_HOME/autostart). Written as a whole through a temporary file;
// the folder is made on first use. An entry that the user's desktop has
// switched off (Hidden=true, X-GNOME-Autostart-enabled=false), or one that
// starts another program (a copy that moved, another copy), reads as off. The
// entry names the program in TryExec too, so that the desktop passes it over
// once the program is gone.
class XdgAutostart final : public StartAtLogin {
  public:
    XdgAutostart(std::filesystem::path folder, std::filesystem::path program);

    bool enabled() override;
    bool set_enabled(bool on, std::string& error) override;
    std::string place() const override;

    const std::filesystem::path& file() const { return file_; }
    // The entry's text for a program.
    static std::string entry_text(const std::filesystem::path& program);
    // The Exec value that runs a program with no arguments: the path quoted
    // and escaped as desktop entries require.
    static std::string exec_value(const std::filesystem::path& program);
    // The TryExec value: the program's path as a string of the entry.
    static std::string try_exec_value(const std::filesystem::path& program);

  private:
    std::filesystem::path folder_;
    std::filesystem::path file_;
    std::filesystem::path program_;
};

}  // namespace kelmtor
