/*
 * Answers hardware questions from Windows through one shared, stateless object; a failed query
 * gives an empty optional.
 */
#include <windows.h>

#include "core/hardware_info.h"

namespace kelmtor {
namespace {

class SystemHardwareInfo final : public HardwareInfo {
  public:
    std::optional<int> logical_processors() const override {
        // Counting all groups matters on machines with more than 64 logical processors, which
        // Windows splits into groups.
        const DWORD n = GetActiveProcessorCount(ALL_PROCESSOR_GROUPS);
        if (n == 0) return std::nullopt;
        return static_cast<int>(n);
    }

    std::optional<std::uint64_t> physical_memory_bytes() const override {
        MEMORYSTATUSEX status{};
        // The call fails unless the size is filled in first.
        status.dwLength = sizeof(status);
        if (!GlobalMemoryStatusEx(&status)) return std::nullopt;
        return static_cast<std::uint64_t>(status.ullTotalPhys);
    }
};

}  // namespace

const HardwareInfo& system_hardware_info() {
    static const SystemHardwareInfo info;
    return info;
}

}  // namespace kelmtor
