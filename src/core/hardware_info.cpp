/*
 * Asks the system for its processor count and memory size; a failed query becomes nullopt rather
 * than a zero or negative number.
 */
#include "core/hardware_info.h"

#ifdef _WIN32
#include <windows.h>
#else
#include <unistd.h>
#endif

namespace kelmtor {
namespace {

class SystemHardwareInfo final : public HardwareInfo {
  public:
    std::optional<int> logical_processors() const override {
#ifdef _WIN32
        const DWORD n = GetActiveProcessorCount(ALL_PROCESSOR_GROUPS);
        if (n == 0) return std::nullopt;
        return static_cast<int>(n);
#else
        const long n = sysconf(_SC_NPROCESSORS_ONLN);
        if (n <= 0) return std::nullopt;
        return static_cast<int>(n);
#endif
    }

    std::optional<std::uint64_t> physical_memory_bytes() const override {
#ifdef _WIN32
        MEMORYSTATUSEX status{};
        // The call fails unless the structure states its own size first.
        status.dwLength = sizeof(status);
        if (!GlobalMemoryStatusEx(&status)) return std::nullopt;
        return static_cast<std::uint64_t>(status.ullTotalPhys);
#else
        const long pages = sysconf(_SC_PHYS_PAGES);
        const long page_size = sysconf(_SC_PAGESIZE);
        if (pages <= 0 || page_size <= 0) return std::nullopt;
        // Widened before multiplying: with a 32-bit long, 1048576 pages of 4096 bytes would
        // overflow.
        return static_cast<std::uint64_t>(pages) * static_cast<std::uint64_t>(page_size);
#endif
    }
};

}  // namespace

const HardwareInfo& system_hardware_info() {
    // Built at the first call and kept until exit, so callers may hold on to the reference.
    static const SystemHardwareInfo info;
    return info;
}

}  // namespace kelmtor
