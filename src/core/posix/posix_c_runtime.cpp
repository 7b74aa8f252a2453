/*
 * Thin POSIX versions of C runtime calls; localtime_r fills a local struct, so threads share no
 * result buffer.
 */
#include "core/c_runtime.h"

namespace kelmtor {

std::tm local_time(std::time_t t) {
    std::tm local{};
    localtime_r(&t, &local);
    return local;
}

std::FILE* open_c_file(const std::filesystem::path& path, const char* mode) {
    return std::fopen(path.c_str(), mode);
}

std::string_view native_line_end() {
    return "\n";
}

}  // namespace kelmtor
