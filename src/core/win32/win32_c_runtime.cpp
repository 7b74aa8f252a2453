/*
 * Wraps the Windows C runtime's own forms of local time, file opening and line ends.
 */
#include <cstring>
#include <string>

#include "core/c_runtime.h"

namespace kelmtor {

std::tm local_time(std::time_t t) {
    std::tm local{};
    localtime_s(&local, &t);
    return local;
}

std::FILE* open_c_file(const std::filesystem::path& path, const char* mode) {
    // Widening char by char is enough because mode strings are ASCII.
    std::wstring wide_mode(mode, mode + std::strlen(mode));
    return _wfopen(path.c_str(), wide_mode.c_str());
}

std::string_view native_line_end() {
    return "\r\n";
}

}  // namespace kelmtor
