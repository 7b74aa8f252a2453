#pragma once

#include <cstdint>
#include <optional>

namespace kelmtor {

// What the operating system tells about the machine; each answer may be missing.
class HardwareInfo {
  public:
    virtual ~HardwareInfo() = default;
    virtual std::optional<int> logical_processors() const = 0;
    virtual std::optional<std::uint64_t> physical_memory_bytes() const = 0;
};

// The answers of the running system.
const HardwareInfo& system_hardware_info();

}  // namespace kelmtor
