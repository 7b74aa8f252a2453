/*
 * Decides which folders the program reads its assets from and keeps the user's files in, judging
 * by where the executable lies. The build tree is tested first, then an installed tree, and a
 * portable folder is what remains. Only the installed layout looks at the environment, through the
 * XDG helpers, which fall back to folders under the home. Nothing is cached, so each call looks at
 * the disk again.
 */
#include "core/paths.h"

#include <fstream>
#include <system_error>

#ifndef _WIN32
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

#ifndef _WIN32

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

// With no XDG variables set and a home of "/home/u", settings go to "/home/u/.config/kelmtor",
// logs to "/home/u/.local/state/kelmtor" and data to "/home/u/.local/share/kelmtor".
FilePlaces installed_places(const fs::path& share, const EnvironmentReader& environment) {
    const fs::path home = home_folder(environment);
    const fs::path config_home = xdg_config_home(environment);
    FilePlaces places;
    places.layout = Layout::installed;
    places.resource_dir = share;
    places.config_dir = config_home / "kelmtor";
    places.log_dir = xdg_folder(environment, "XDG_STATE_HOME", home, ".local/state") / "kelmtor";
    places.data_dir = xdg_folder(environment, "XDG_DATA_HOME", home, ".local/share") / "kelmtor";
    places.pictures_dir = user_pictures_dir(config_home, home).value_or(home / "Pictures");
    places.screenshot_folder = "Kelmtor";
    places.make_screenshot_folder_at_start = false;
    return places;
}

#endif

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
                               const fs::path& build_dir,
                               [[maybe_unused]] const EnvironmentReader& environment) {
    // With links resolved, a link to the program elsewhere still leads to the folders around the
    // real file.
    const fs::path exe = normalised(executable);
    const fs::path exe_dir = exe.parent_path();
    // Comes before the search for a share folder, so a program run from its build folder uses the
    // source tree whatever lies beside it.
    if (is_within(exe, normalised(build_dir))) {
        const fs::path root = normalised(source_dir);
        return portable_places(Layout::build_tree, root, root);
    }
    // For "/usr/bin/kelmtor" this is "/usr/share/kelmtor".
    const fs::path share = exe_dir.parent_path() / "share" / "kelmtor";
    std::error_code ec;
    const bool has_share = fs::is_directory(share, ec);
#ifndef _WIN32
    // Settings beside the program keep it portable, whatever the tree around it.
    if (has_share && !fs::exists(exe_dir / kConfigFile, ec))
        return installed_places(share, environment);
#endif
    // A share folder can still supply the assets here, while the user's files stay beside the
    // program.
    return portable_places(Layout::portable, exe_dir, has_share ? share : exe_dir);
}

FilePlaces get_file_places() {
    fs::path exe = executable_path();
    // Without a known executable path, the current folder stands in for the program's folder; the
    // file name is there only to be cut off by parent_path().
    if (exe.empty()) exe = fs::current_path() / "kelmtor";
    return resolve_file_places(exe, KELMTOR_SOURCE_DIR, KELMTOR_BUILD_DIR, process_environment);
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

std::string how_to_restore(Layout layout, const std::string& what) {
    switch (layout) {
        case Layout::build_tree:
            return "run \"bash scripts/setup.sh\" to fetch " + what;
        case Layout::installed:
            return "reinstall Kelmtor (sudo apt install --reinstall kelmtor) to restore " + what;
        // Leaves the switch for the zip advice below, which is also what a layout without a case
        // of its own would get.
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
