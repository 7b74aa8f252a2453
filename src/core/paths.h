#pragma once

#include <filesystem>
#include <string>

#include "core/environment.h"

namespace kelmtor {

// How the program was laid out on the disk, which decides where its files go.
//  - build_tree: run from its build folder; everything in the source-tree root.
//  - portable: a folder that holds the program (the Windows zip, or any
//    folder with "configfile.ini" beside the program); everything beside it.
//  - installed: "bin/" beside "share/kelmtor" (a Debian package, or
//    `cmake --install`); the user's files in the XDG folders of the home.
//    On Windows: the folder the setup installed into, which it marks with
//    "installed.ini"; the user's files in the user's application data and
//    pictures folders.
enum class Layout { build_tree, portable, installed };

// Whose rules apply: those of the system the program runs on, or in tests
// another's.
enum class System { posix, windows };
#ifdef _WIN32
constexpr System kThisSystem = System::windows;
#else
constexpr System kThisSystem = System::posix;
#endif

// The file the Windows setup leaves beside the program it installed.
inline constexpr const char* kInstalledMarker = "installed.ini";

// Where each kind of file lives for one layout. Folders are created by the
// code that first writes into them, never in advance.
struct FilePlaces {
    Layout layout = Layout::portable;
    // Read-only: icon, logo, models, the user's guide.
    std::filesystem::path resource_dir;
    // An installed program's private libraries (the inference library) on
    // Linux, where the loader finds them by the programs' RUNPATH; else empty.
    std::filesystem::path library_dir;
    // "configfile.ini".
    std::filesystem::path config_dir;
    // "event.log" and "error.log".
    std::filesystem::path log_dir;
    // "training_progress.json" and the optional "training_gestures.json".
    std::filesystem::path data_dir;
    // Where a screenshot folder given as a bare name lies.
    std::filesystem::path pictures_dir;
    // The screenshot folder of a first run.
    std::string screenshot_folder = "Screenshots";
    // Whether the screenshot folder is made at every start (the portable
    // layouts) or only when the first screenshot is taken.
    bool make_screenshot_folder_at_start = true;
};

// The user's configuration folder of the XDG base directories:
// $XDG_CONFIG_HOME when it is an absolute path, else ~/.config.
std::filesystem::path xdg_config_home(const EnvironmentReader& environment);

// The one rule for where files live, for a given executable, the source and
// build trees the program was compiled in, and the user's environment. The
// Windows rule reads the user's folders as APPDATA, LOCALAPPDATA and
// USERPROFILE (the running program answers them from Windows' known folders).
FilePlaces resolve_file_places(const std::filesystem::path& executable,
                               const std::filesystem::path& source_dir,
                               const std::filesystem::path& build_dir,
                               const EnvironmentReader& environment,
                               System system = kThisSystem);

// The places of the running program (computed on every call).
FilePlaces get_file_places();

// Where the read-only assets are (the resource directory of `get_file_places`).
std::filesystem::path get_resource_dir();

// A read-only asset ("kelmtor.ico", "K-logo-glass.png", ...) of a resource
// directory: beside the other resources, or in its "assets" folder (the
// source tree keeps them there). The first place when neither has it.
std::filesystem::path find_asset(const std::filesystem::path& resource_dir,
                                 const std::string& name);

// What a user of this layout does to get missing models or a missing
// inference library back, ending in "to fetch/restore <what>".
std::string how_to_restore(Layout layout, const std::string& what,
                           System system = kThisSystem);

}  // namespace kelmtor

namespace kelmtor {

// Paths and UTF-8 text, the same on every platform (no code-page conversions).
std::filesystem::path path_from_utf8(const std::string& text);
std::string utf8_from_path(const std::filesystem::path& path);

}  // namespace kelmtor
