/*
 * Finds the running program through the /proc/self/exe link; an empty path means the link was
 * unreadable.
 */
#include <system_error>

#include "core/executable_path.h"

namespace kelmtor {

std::filesystem::path executable_path() {
    std::error_code ec;
    auto path = std::filesystem::read_symlink("/proc/self/exe", ec);
    if (ec) return {};
    return path;
}

}  // namespace kelmtor
