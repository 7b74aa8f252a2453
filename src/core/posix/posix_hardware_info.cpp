/*
 * Answers processor count and memory size from sysconf, through one shared object made on first
 * use.
 */
#include <unistd.h>

#include "core/hardware_info.h"

namespace kelmtor {
namespace {

class SystemHardwareInfo final : public HardwareInfo {
  public:
    std::optional<int> logical_processors() const override {
        const long n = sysconf(_SC_NPROCESSORS_ONLN);
        // sysconf returns -1 when it cannot answer, so a count below one reads as unknown.
        if (n <= 0) return std::nullopt;
        return static_cast<int>(n);
    }

    std::optional<std::uint64_t> physical_memory_bytes() const override {
        const long pages = sysconf(_SC_PHYS_PAGES);
        const long page_size = sysconf(_SC_PAGESIZE);
        if (pages <= 0 || page_size <= 0) return std::nullopt;
        // Both factors are widened before multiplying, so the product cannot overflow a 32-bit
        // long.
        return static_cast<std::uint64_t>(pages) * static_cast<std::uint64_t>(page_size);
    }
};

}  // namespace

const HardwareInfo& system_hardware_info() {
    static const SystemHardwareInfo info;
    return info;
}

}  // namespace kelmtor
