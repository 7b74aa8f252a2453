#include "core/paths.h"

#include <system_error>

#include "core/executable_path.h"

namespace kelmtor {
namespace {

namespace fs = std::filesystem;

fs::path normalised(const fs::path& p) {
    std::error_code ec;
    auto canonical = fs::weakly_canonical(p, ec);
    return ec ? p.lexically_normal() : canonical;
}

bool is_within(const fs::path& path, const fs::path& folder) {
    if (folder.empty()) return false;
    const auto rel = path.lexically_relative(folder);
    return !rel.empty() && *rel.begin() != "..";
}

DirectoryLayout current_layout() {
    fs::path exe = executable_path();
    if (exe.empty()) exe = fs::current_path() / "kelmtor";
    return resolve_directories(exe, KELMTOR_SOURCE_DIR, KELMTOR_BUILD_DIR);
}

}  // namespace

DirectoryLayout resolve_directories(const fs::path& executable, const fs::path& source_dir,
                                    const fs::path& build_dir) {
    const fs::path exe = normalised(executable);
    const fs::path exe_dir = exe.parent_path();
    if (is_within(exe, normalised(build_dir))) {
        const fs::path root = normalised(source_dir);
        return {root, root};
    }
    const fs::path share = exe_dir.parent_path() / "share" / "kelmtor";
    std::error_code ec;
    const bool has_share = fs::is_directory(share, ec);
    return {exe_dir, has_share ? share : exe_dir};
}

fs::path get_app_dir() {
    return current_layout().app_dir;
}

fs::path get_resource_dir() {
    return current_layout().resource_dir;
}

fs::path find_asset(const fs::path& resource_dir, const std::string& name) {
    std::error_code ec;
    const fs::path in_assets = resource_dir / "assets" / name;
    if (!fs::exists(resource_dir / name, ec) && fs::exists(in_assets, ec)) return in_assets;
    return resource_dir / name;
}

}  // namespace kelmtor

namespace kelmtor {

std::filesystem::path path_from_utf8(const std::string& text) {
    return std::filesystem::path(std::u8string(text.begin(), text.end()));
}

std::string utf8_from_path(const std::filesystem::path& path) {
    const std::u8string text = path.u8string();
    return std::string(text.begin(), text.end());
}

}  // namespace kelmtor
