#pragma once

#include <filesystem>
#include <string>

namespace kelmtor {

// Where the program keeps its mutable files (configuration, logs, screenshots,
// training progress): the source-tree root when run from its build tree, else
// the folder of the executable.
std::filesystem::path get_app_dir();

// Where the read-only assets (icon, logo) are: the source-tree root when run
// from the build tree; for an installed program the share folder of the
// install prefix (or the executable's folder when the assets lie beside it).
std::filesystem::path get_resource_dir();
// A read-only asset ("kelmtor.ico", "K-logo-glass.png", ...) of a resource
// directory: beside the other resources, or in its "assets" folder (the
// source tree keeps them there). The first place when neither has it.
std::filesystem::path find_asset(const std::filesystem::path& resource_dir,
                                 const std::string& name);

struct DirectoryLayout {
    std::filesystem::path app_dir;
    std::filesystem::path resource_dir;
};

// The rule behind the two functions, for a given executable and the source and
// build trees the program was compiled in.
DirectoryLayout resolve_directories(const std::filesystem::path& executable,
                                    const std::filesystem::path& source_dir,
                                    const std::filesystem::path& build_dir);

}  // namespace kelmtor

namespace kelmtor {

// Paths and UTF-8 text, the same on every platform (no code-page conversions).
std::filesystem::path path_from_utf8(const std::string& text);
std::string utf8_from_path(const std::filesystem::path& path);

}  // namespace kelmtor
