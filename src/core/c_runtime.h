#pragma once

// What the C runtime spells differently on each system.

#include <cstdio>
#include <ctime>
#include <filesystem>
#include <string_view>

namespace kelmtor {

// `t` in the local time zone.
std::tm local_time(std::time_t t);

// std::fopen for a path of any characters (Windows takes its names as UTF-16).
std::FILE* open_c_file(const std::filesystem::path& path, const char* mode);

// The line end of the text files a user may open in an editor: "\r\n" on
// Windows, "\n" elsewhere.
std::string_view native_line_end();

}  // namespace kelmtor
