#include <sys/resource.h>

#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#if defined(__GLIBC__)
#include <malloc.h>
#endif

#include "core/process_usage.h"

namespace kelmtor {

ProcessUsage process_usage() {
    ProcessUsage u;
    rusage usage{};
    if (getrusage(RUSAGE_SELF, &usage) == 0) {
        u.cpu_seconds = static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
                        static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
    }
    std::ifstream status("/proc/self/status");
    std::string key;
    while (status >> key) {
        if (key == "VmRSS:") status >> u.rss_kb;
        if (key == "Threads:") status >> u.threads;
    }
    std::error_code ec;
    for (auto it = std::filesystem::directory_iterator("/proc/self/fd", ec);
         !ec && it != std::filesystem::directory_iterator(); it.increment(ec))
        ++u.open_files;
    return u;
}

double process_age_seconds() {
    // Field 22 of /proc/self/stat: the start in clock ticks after boot. The
    // command name (field 2) may hold spaces, so count from its closing bracket.
    std::ifstream file("/proc/self/stat");
    std::string text((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    const auto bracket = text.rfind(')');
    if (bracket == std::string::npos) return 0.0;
    std::istringstream fields(text.substr(bracket + 2));
    std::string field;
    for (int i = 3; i <= 22 && fields >> field; ++i) {
        if (i != 22) continue;
        const double ticks_per_second = static_cast<double>(sysconf(_SC_CLK_TCK));
        timespec boot{};
        if (ticks_per_second <= 0 || clock_gettime(CLOCK_BOOTTIME, &boot) != 0) return 0.0;
        const double since_boot = static_cast<double>(boot.tv_sec) + boot.tv_nsec / 1e9;
        return std::max(0.0, since_boot - std::stod(field) / ticks_per_second);
    }
    return 0.0;
}

void keep_freed_picture_memory() {
#if defined(__GLIBC__)
    // Blocks up to 64 MB come from the heap instead of their own mappings,
    // and up to 128 MB of free heap stay with the process.
    mallopt(M_MMAP_THRESHOLD, 64 << 20);
    mallopt(M_TRIM_THRESHOLD, 128 << 20);
#endif
}

void return_free_memory() {
#if defined(__GLIBC__)
    malloc_trim(0);
#endif
}

}  // namespace kelmtor
