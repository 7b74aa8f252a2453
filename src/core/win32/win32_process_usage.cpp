/*
 * Measures this process's processor time, memory, handles, threads and age through Windows
 * queries. Each query stands alone, so when one fails the others still fill in their figures.
 */
#include <windows.h>
// After windows.h, which they stand on.
#include <psapi.h>
#include <tlhelp32.h>

#include <algorithm>

#include "core/process_usage.h"

namespace kelmtor {
namespace {

double seconds_of(const FILETIME& t) {
    // The two halves are joined into one 64-bit count: 25,000,000 units come out as 2.5 seconds.
    ULARGE_INTEGER v;
    v.LowPart = t.dwLowDateTime;
    v.HighPart = t.dwHighDateTime;
    return static_cast<double>(v.QuadPart) / 1e7;  // 100 ns units
}

long thread_count() {
    // The snapshot holds the threads of the whole system, hence the owner check in the loop below.
    const HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPTHREAD, 0);
    if (snapshot == INVALID_HANDLE_VALUE) return 0;
    long count = 0;
    THREADENTRY32 entry{};
    // Thread32First fails unless the entry's size is set beforehand.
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
    if (K32GetProcessMemoryInfo(self, &memory, sizeof(memory)))
        u.rss_kb = static_cast<long>(memory.WorkingSetSize / 1024);
    DWORD handles = 0;
    // Windows counts handles of all kinds here, not just files.
    if (GetProcessHandleCount(self, &handles)) u.open_files = static_cast<long>(handles);
    u.threads = thread_count();
    return u;
}

double process_age_seconds() {
    FILETIME created, ended, kernel, user, now;
    if (!GetProcessTimes(GetCurrentProcess(), &created, &ended, &kernel, &user)) return 0.0;
    GetSystemTimeAsFileTime(&now);
    // The wall clock may have been set back since the start, which would give a negative age.
    return std::max(0.0, seconds_of(now) - seconds_of(created));
}

// The Windows heap has no such knobs.
void keep_freed_picture_memory() {}

void return_free_memory() {}

}  // namespace kelmtor
