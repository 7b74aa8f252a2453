#pragma once

#include <atomic>
#include <memory>
#include <string>
#include <thread>

#include "platform/physical_input.h"

namespace kelmtor {

// The real mouse and keyboard on Windows: the low-level mouse and keyboard
// hooks on a thread of their own, which see every event of the session
// before any window does. Windows flags each event that SendInput (this
// program's, or any other's) made; those are left out. One at a time in a
// process: the hooks' callbacks have no place for a pointer of their own.
class Win32PhysicalInput final : public PhysicalInput {
  public:
    // Null, with the reason in `why`, when the hooks cannot be set.
    static std::unique_ptr<Win32PhysicalInput> open(std::string* why = nullptr);
    ~Win32PhysicalInput() override;
    Win32PhysicalInput(const Win32PhysicalInput&) = delete;
    Win32PhysicalInput& operator=(const Win32PhysicalInput&) = delete;

    PhysicalInputCounts counts() const override;

    // For the hooks' callbacks.
    void note_pointer() { ++pointer_; }
    void note_key() { ++keyboard_; }

  private:
    Win32PhysicalInput() = default;

    std::thread thread_;
    std::atomic<unsigned long> thread_id_{0};
    std::atomic<std::uint64_t> pointer_{0};
    std::atomic<std::uint64_t> keyboard_{0};
};

}  // namespace kelmtor
