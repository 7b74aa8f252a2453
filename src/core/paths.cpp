#include "core/paths.h"

#include <fstream>
#include <system_error>

#ifdef _WIN32
#include <windows.h>
#include <shlobj.h>
#else
#include <pwd.h>
#include <unistd.h>
#endif

#include "core/executable_path.h"

namespace kelmtor {
namespace {

namespace fs = std::filesystem;

constexpr const char* kConfigFile = "configfile.ini";

// Resolves symbolic links as far as the path exists and accepts a tail that does not; on an error
// it only tidies the text of the path.
fs::path normalised(const fs::path& p) {
    std::error_code ec;
    auto canonical = fs::weakly_canonical(p, ec);
    return ec ? p.lexically_normal() : canonical;
}

// Compares whole path components, so "/src/build2/x" is not within "/src/build": the relative path
// is "../build2/x". A folder counts as within itself (the result is "."). Both paths must be
// normalised first, as nothing is looked up on the disk here.
bool is_within(const fs::path& path, const fs::path& folder) {
    if (folder.empty()) return false;
    const auto rel = path.lexically_relative(folder);
    return !rel.empty() && *rel.begin() != "..";
}

fs::path home_folder(const EnvironmentReader& environment) {
    // An empty HOME counts as unset.
    if (const auto home = environment("HOME"); home && !home->empty()) return *home;
#ifndef _WIN32
    // No HOME (a service, a stripped environment): the password database's.
    if (const passwd* entry = getpwuid(getuid()); entry && entry->pw_dir) return entry->pw_dir;
#endif
    return "/";
}

// An XDG base folder: the variable when it holds an absolute path (relative
// ones are invalid and ignored), else the default under the home.
fs::path xdg_folder(const EnvironmentReader& environment, const std::string& variable,
                    const fs::path& home, const fs::path& fallback) {
    if (const auto value = environment(variable); value && !value->empty()) {
        const fs::path p = path_from_utf8(*value);
        if (p.is_absolute()) return p;
    }
    return home / fallback;
}

// XDG_PICTURES_DIR of "user-dirs.dirs": a line XDG_PICTURES_DIR="$HOME/..." or
// XDG_PICTURES_DIR="/absolute/path", in double quotes, a backslash escaping
// the character after it. Anything else names no folder.
std::optional<fs::path> user_pictures_dir(const fs::path& config_home, const fs::path& home) {
    std::ifstream in(config_home / "user-dirs.dirs");
    // Overwritten by each later line that is valid, so the last one wins; a malformed line leaves
    // an earlier result in place. When the file cannot be opened the loop never runs and the
    // caller's default applies.
    std::optional<fs::path> found;
    const std::string key = "XDG_PICTURES_DIR=";
    for (std::string line; std::getline(in, line);) {
        const auto start = line.find_first_not_of(" \t");
        if (start == std::string::npos || line.compare(start, key.size(), key) != 0) continue;
        std::string rest = line.substr(start + key.size());
        if (rest.size() < 2 || rest.front() != '"') continue;
        std::string value;
        bool closed = false;
        for (std::size_t i = 1; i < rest.size(); ++i) {
            if (rest[i] == '\\' && i + 1 < rest.size()) {
                value += rest[++i];
            } else if (rest[i] == '"') {
                closed = true;
                break;
            } else {
                value += rest[i];
            }
        }
        if (!closed) continue;
        const std::string home_word = "$HOME";
        // The character after "$HOME" must be a slash or nothing, or a value such as "$HOMEWORK/x"
        // would be taken for a folder under the home.
        if (value.compare(0, home_word.size(), home_word) == 0 &&
            (value.size() == home_word.size() || value[home_word.size()] == '/')) {
            const std::string tail = value.substr(home_word.size());
            // The tail's leading slash is cut because appending an absolute path with "/" would
            // replace the home: "$HOME/Pictures" leaves "/Pictures", then "Pictures". A bare
            // "$HOME" or "$HOME/" means the home itself.
            found = tail.size() > 1 ? home / path_from_utf8(tail.substr(1)) : home;
        } else if (!value.empty() && value.front() == '/') {
            found = path_from_utf8(value);
        }
    }
    return found;
}

FilePlaces installed_places(const fs::path& share, const EnvironmentReader& environment) {
    const fs::path home = home_folder(environment);
    const fs::path config_home = xdg_config_home(environment);
    FilePlaces places;
    places.layout = Layout::installed;
    places.resource_dir = share;
    places.library_dir = share.parent_path().parent_path() / KELMTOR_PRIVATE_LIBDIR;
    places.config_dir = config_home / "kelmtor";
    places.log_dir = xdg_folder(environment, "XDG_STATE_HOME", home, ".local/state") / "kelmtor";
    places.data_dir = xdg_folder(environment, "XDG_DATA_HOME", home, ".local/share") / "kelmtor";
    places.pictures_dir = user_pictures_dir(config_home, home).value_or(home / "Pictures");
    places.screenshot_folder = "Kelmtor";
    places.make_screenshot_folder_at_start = false;
    return places;
}

// A Windows folder the environment names: the variable when it holds an
// absolute path, else the default under the user's profile.
fs::path windows_folder(const EnvironmentReader& environment, const std::string& variable,
                        const fs::path& profile, const fs::path& fallback) {
    if (const auto value = environment(variable); value && !value->empty()) {
        const fs::path p = path_from_utf8(*value);
        if (p.has_root_name() || p.is_absolute()) return p;
    }
    return profile / fallback;
}

// Installed by the Windows setup: the settings and training files roam with
// the user (Roaming application data), the logs stay on the machine (Local
// application data), the screenshots go to the user's pictures.
FilePlaces windows_installed_places(const fs::path& program_dir,
                                    const EnvironmentReader& environment) {
    fs::path profile = home_folder(environment);
    if (const auto value = environment("USERPROFILE"); value && !value->empty())
        profile = path_from_utf8(*value);
    FilePlaces places;
    places.layout = Layout::installed;
    places.resource_dir = program_dir;
    places.config_dir = places.data_dir =
        windows_folder(environment, "APPDATA", profile, "AppData/Roaming") / "Kelmtor";
    places.log_dir =
        windows_folder(environment, "LOCALAPPDATA", profile, "AppData/Local") / "Kelmtor";
    places.pictures_dir = profile / "Pictures";
    places.screenshot_folder = "Kelmtor";
    places.make_screenshot_folder_at_start = false;
    return places;
}

// Everything in one folder, the assets perhaps elsewhere.
FilePlaces portable_places(Layout layout, const fs::path& folder, const fs::path& resources) {
    FilePlaces places;
    places.layout = layout;
    places.resource_dir = resources;
    // The screenshot settings keep the defaults of FilePlaces, so that folder is made at every
    // start.
    places.config_dir = places.log_dir = places.data_dir = places.pictures_dir = folder;
    return places;
}

}  // namespace

fs::path xdg_config_home(const EnvironmentReader& environment) {
    return xdg_folder(environment, "XDG_CONFIG_HOME", home_folder(environment), ".config");
}

FilePlaces resolve_file_places(const fs::path& executable, const fs::path& source_dir,
                               const fs::path& build_dir, const EnvironmentReader& environment,
                               System system) {
    const fs::path exe = normalised(executable);
    const fs::path exe_dir = exe.parent_path();
    if (is_within(exe, normalised(build_dir))) {
        const fs::path root = normalised(source_dir);
        return portable_places(Layout::build_tree, root, root);
    }
    std::error_code ec;
    // Settings beside the program keep it portable, whatever the tree around it.
    const bool settings_beside = fs::exists(exe_dir / kConfigFile, ec);
    if (system == System::windows) {
        if (!settings_beside && fs::exists(exe_dir / kInstalledMarker, ec))
            return windows_installed_places(exe_dir, environment);
        return portable_places(Layout::portable, exe_dir, exe_dir);
    }
    const fs::path share = exe_dir.parent_path() / "share" / "kelmtor";
    const bool has_share = fs::is_directory(share, ec);
    if (has_share && !settings_beside) return installed_places(share, environment);
    return portable_places(Layout::portable, exe_dir, has_share ? share : exe_dir);
}

#ifdef _WIN32
namespace {

// A known folder of the user (C:\Users\NAME\AppData\Roaming), empty when Windows has none.
fs::path known_folder(const KNOWNFOLDERID& id) {
    PWSTR text = nullptr;
    fs::path folder;
    if (SUCCEEDED(SHGetKnownFolderPath(id, KF_FLAG_DEFAULT, nullptr, &text))) folder = text;
    CoTaskMemFree(text);
    return folder;
}

// The process environment, with the user's folders as Windows knows them
// (the variables are in the ANSI code page, the folders may not be).
std::optional<std::string> windows_environment(const std::string& name) {
    const KNOWNFOLDERID* id = name == "APPDATA"        ? &FOLDERID_RoamingAppData
                              : name == "LOCALAPPDATA" ? &FOLDERID_LocalAppData
                              : name == "USERPROFILE"  ? &FOLDERID_Profile
                                                       : nullptr;
    if (id) {
        const fs::path folder = known_folder(*id);
        if (!folder.empty()) return utf8_from_path(folder);
    }
    return process_environment(name);
}

}  // namespace
#endif

FilePlaces get_file_places() {
    fs::path exe = executable_path();
    if (exe.empty()) exe = fs::current_path() / "kelmtor";
#ifdef _WIN32
    FilePlaces places =
        resolve_file_places(exe, KELMTOR_SOURCE_DIR, KELMTOR_BUILD_DIR, windows_environment);
    // The pictures folder may have been moved away from the profile.
    if (places.layout == Layout::installed) {
        const fs::path pictures = known_folder(FOLDERID_Pictures);
        if (!pictures.empty()) places.pictures_dir = pictures;
    }
    return places;
#else
    return resolve_file_places(exe, KELMTOR_SOURCE_DIR, KELMTOR_BUILD_DIR, process_environment);
#endif
}

fs::path get_resource_dir() {
    return get_file_places().resource_dir;
}

fs::path find_asset(const fs::path& resource_dir, const std::string& name) {
    std::error_code ec;
    const fs::path in_assets = resource_dir / "assets" / name;
    // A file directly in resource_dir wins over one of the same name in "assets".
    if (!fs::exists(resource_dir / name, ec) && fs::exists(in_assets, ec)) return in_assets;
    return resource_dir / name;
}

std::string how_to_restore(Layout layout, const std::string& what, System system) {
    switch (layout) {
        case Layout::build_tree:
            return "run \"bash scripts/setup.sh\" to fetch " + what;
        case Layout::installed:
            if (system == System::windows)
                return "run Kelmtor's setup (kelmtor-setup-x64.exe) again to restore " + what;
            return "reinstall Kelmtor (sudo apt install --reinstall kelmtor) to restore " + what;
        case Layout::portable:
            break;
    }
    return "unpack the program's zip again to restore " + what;
}

}  // namespace kelmtor

namespace kelmtor {

std::filesystem::path path_from_utf8(const std::string& text) {
    // A path built from char8_t text is read as UTF-8 on every platform; plain char text would go
    // through the code page on Windows.
    return std::filesystem::path(std::u8string(text.begin(), text.end()));
}

std::string utf8_from_path(const std::filesystem::path& path) {
    const std::u8string text = path.u8string();
    return std::string(text.begin(), text.end());
}

}  // namespace kelmtor
