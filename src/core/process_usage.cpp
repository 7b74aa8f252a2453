/*
 * Samples the process's own resource figures from the operating system, with one build for Windows
 * and one for /proc, and tunes how glibc's heap keeps or returns memory. A failed system call
 * leaves its figure at zero and does not stop the rest of the sample. Nothing is cached, so
 * another call queries the system again. The two heap functions are independent of the sampling.
 */
#include "core/process_usage.h"

#ifdef _WIN32
#include <windows.h>
// After windows.h, which they stand on.
#include <psapi.h>
#include <tlhelp32.h>
#else
#include <sys/resource.h>

#include <time.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#endif
#include <algorithm>
#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace kelmtor {

#ifdef _WIN32

namespace {

// FILETIME holds a tick count in two 32-bit halves, joined here into one 64-bit number: 25,000,000
// ticks give 2.5 s.
double seconds_of(const FILETIME& t) {
    ULARGE_INTEGER v;
    v.LowPart = t.dwLowDateTime;
    v.HighPart = t.dwHighDateTime;
    return static_cast<double>(v.QuadPart) / 1e7;  // 100 ns units
}

long thread_count() {
    // The thread snapshot covers the whole system whatever process id is passed, so the loop has
    // to filter by owner.
    const HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPTHREAD, 0);
    if (snapshot == INVALID_HANDLE_VALUE) return 0;
    long count = 0;
    THREADENTRY32 entry{};
    // Thread32First fails unless dwSize is filled in beforehand.
    entry.dwSize = sizeof(entry);
    const DWORD self = GetCurrentProcessId();
    for (BOOL more = Thread32First(snapshot, &entry); more; more = Thread32Next(snapshot, &entry))
        if (entry.th32OwnerProcessID == self) ++count;
    CloseHandle(snapshot);
    return count;
}

}  // namespace

ProcessUsage process_usage() {
    ProcessUsage u;
    const HANDLE self = GetCurrentProcess();
    FILETIME created, ended, kernel, user;
    if (GetProcessTimes(self, &created, &ended, &kernel, &user))
        u.cpu_seconds = seconds_of(kernel) + seconds_of(user);
    PROCESS_MEMORY_COUNTERS memory{};
    // Bytes become whole KB, rounded down: 10,000 bytes read as 9.
    if (K32GetProcessMemoryInfo(self, &memory, sizeof(memory)))
        u.rss_kb = static_cast<long>(memory.WorkingSetSize / 1024);
    DWORD handles = 0;
    if (GetProcessHandleCount(self, &handles)) u.open_files = static_cast<long>(handles);
    u.threads = thread_count();
    return u;
}

#else

ProcessUsage process_usage() {
    ProcessUsage u;
    rusage usage{};
    if (getrusage(RUSAGE_SELF, &usage) == 0) {
        // Seconds and microseconds are summed apart, so no carry is needed: 1.7 s user and 0.6 s
        // system give 1 + 1.3 = 2.3.
        u.cpu_seconds = static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
                        static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
    }
    std::ifstream status("/proc/self/status");
    std::string key;
    // Reading word by word passes over unmatched labels, values and units alike.
    while (status >> key) {
        if (key == "VmRSS:") status >> u.rss_kb;
        if (key == "Threads:") status >> u.threads;
    }
    std::error_code ec;
    // The error-code overloads keep an unreadable directory from throwing; the loop then ends with
    // the count reached so far.
    for (auto it = std::filesystem::directory_iterator("/proc/self/fd", ec);
         !ec && it != std::filesystem::directory_iterator(); it.increment(ec))
        ++u.open_files;
    return u;
}

#endif

#ifdef _WIN32
double process_age_seconds() {
    FILETIME created, ended, kernel, user, now;
    if (!GetProcessTimes(GetCurrentProcess(), &created, &ended, &kernel, &user)) return 0.0;
    GetSystemTimeAsFileTime(&now);
    // The system clock may have been set back since the start, which would make the difference
    // negative.
    return std::max(0.0, seconds_of(now) - seconds_of(created));
}
#else
double process_age_seconds() {
    // Field 22 of /proc/self/stat: the start in clock ticks after boot. The
    // command name (field 2) may hold spaces, so count from its closing bracket.
    std::ifstream file("/proc/self/stat");
    std::string text((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    const auto bracket = text.rfind(')');
    if (bracket == std::string::npos) return 0.0;
    // Skips the bracket and the space after it, so the first word read is field 3, where the loop
    // starts counting.
    std::istringstream fields(text.substr(bracket + 2));
    std::string field;
    for (int i = 3; i <= 22 && fields >> field; ++i) {
        if (i != 22) continue;
        const double ticks_per_second = static_cast<double>(sysconf(_SC_CLK_TCK));
        timespec boot{};
        if (ticks_per_second <= 0 || clock_gettime(CLOCK_BOOTTIME, &boot) != 0) return 0.0;
        const double since_boot = static_cast<double>(boot.tv_sec) + boot.tv_nsec / 1e9;
        // A start at tick 5000 with 100 ticks a second is 50 s after boot; at 80 s since boot the
        // age is 30 s.
        return std::max(0.0, since_boot - std::stod(field) / ticks_per_second);
    }
    return 0.0;
}
#endif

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
