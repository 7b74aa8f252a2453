#include "vision/inference/runtime_files.h"

#include <cstdlib>
#include <system_error>
#include <vector>

#include "core/paths.h"

namespace kelmtor {

std::string how_to_restore(const std::string& what) {
    return how_to_restore(get_file_places().layout, what);
}

std::filesystem::path find_runtime_file(const std::string& relative) {
    namespace fs = std::filesystem;
    std::vector<fs::path> roots;
    if (const char* dir = std::getenv("KELMTOR_RUNTIME_DIR")) roots.emplace_back(dir);
    const fs::path resources = get_resource_dir();
    roots.push_back(resources / ".cache");
    roots.push_back(resources);
    std::error_code ec;
    for (const auto& root : roots) {
        const fs::path candidate = root / relative;
        if (fs::exists(candidate, ec)) return candidate;
    }
    return roots[roots.size() - 2] / relative;
}

}  // namespace kelmtor
