/*
 * Resolves where the models and the inference library are read from, trying a directory named by
 * the environment before the layout's own.
 */
#include "vision/inference/runtime_files.h"

#include <cstdlib>
#include <system_error>
#include <vector>

namespace kelmtor {

std::string how_to_restore(const std::string& what) {
    return how_to_restore(get_file_places().layout, what);
}

std::filesystem::path find_runtime_file(const FilePlaces& places, const std::string& relative,
                                        const char* runtime_dir) {
    namespace fs = std::filesystem;
    // The build tree keeps them in its cache; a portable or installed program
    // beside its other resources.
    const fs::path own =
        places.layout == Layout::build_tree ? places.resource_dir / ".cache" : places.resource_dir;
    // With an error code `exists` does not throw: a directory that cannot be examined counts as
    // lacking the file, and the layout's own place is used.
    std::error_code ec;
    if (runtime_dir && *runtime_dir) {
        const fs::path chosen = fs::path(runtime_dir) / relative;
        if (fs::exists(chosen, ec)) return chosen;
    }
    // Returned without a check, so callers must cope with a missing file.
    return own / relative;
}

std::filesystem::path find_runtime_file(const std::string& relative) {
    return find_runtime_file(get_file_places(), relative, std::getenv("KELMTOR_RUNTIME_DIR"));
}

}  // namespace kelmtor
