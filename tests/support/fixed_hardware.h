#pragma once

#include <cstdint>
#include <optional>

#include "core/hardware_info.h"

namespace kelmtor::test {

// A machine whose processors and memory the test names: 8 and 16 GiB unless told.
class FixedHardware final : public HardwareInfo {
  public:
    FixedHardware() = default;
    FixedHardware(std::optional<int> processors, std::optional<std::uint64_t> memory_bytes)
        : processors_(processors), memory_(memory_bytes) {}
    std::optional<int> logical_processors() const override { return processors_; }
    std::optional<std::uint64_t> physical_memory_bytes() const override { return memory_; }

  private:
    std::optional<int> processors_ = 8;
    std::optional<std::uint64_t> memory_ = 16ull << 30;
};

}  // namespace kelmtor::test
