#pragma once

// The keys a desktop binds to its window actions, as its user's own settings
// say: GNOME's in GSettings (org.gnome.desktop.wm.keybindings), KDE Plasma's
// in kglobalshortcutsrc (its [kwin] group).

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/environment.h"

namespace kelmtor {

// Where the bindings are read; a source left empty, or one that gives
// nothing, leaves the desktop's defaults.
struct BindingSources {
    // What `gsettings get SCHEMA KEY` prints.
    std::function<std::optional<std::string>(const std::string& schema, const std::string& key)>
        gsettings;
    // The text of a file in the user's configuration folder.
    std::function<std::optional<std::string>(const std::string& name)> config_file;
};

// The session's own: the gsettings program, and the files in
// $XDG_CONFIG_HOME (else ~/.config) as `environment` names it.
BindingSources session_binding_sources(const EnvironmentReader& environment);

// One key combination in the program's key codes, modifiers first: GNOME's
// "<Super>h", "<Primary><Shift>Delete"; KDE's "Meta+PgDown", "Ctrl+F12".
// None for a key the program cannot press.
std::optional<std::vector<int>> parse_gnome_accelerator(std::string_view text);
std::optional<std::vector<int>> parse_kde_shortcut(std::string_view text);

// The first combination of a binding that the program can press; empty when
// the user bound none. `gsettings get`'s "['<Super>h', '<Alt>F4']" or
// "@as []"; a kglobalshortcutsrc value "Meta+PgDown\tMeta+Down,Meta+PgDown,
// Minimize Window" (its active shortcuts, then the default and the name) or
// "none,...". None when the text is neither.
std::optional<std::vector<int>> first_gnome_binding(std::string_view value);
std::optional<std::vector<int>> first_kde_binding(std::string_view value);

// The value of `key` in `group` of an INI text such as kglobalshortcutsrc.
std::optional<std::string> ini_value(std::string_view text, std::string_view group,
                                     std::string_view key);

}  // namespace kelmtor
