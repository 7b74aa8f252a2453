#pragma once

#include <atomic>
#include <memory>
#include <set>
#include <string>
#include <thread>

#include "platform/physical_input.h"

namespace kelmtor {

// The real mouse and keyboard on X11: XInput2's raw events (motion, buttons,
// touches and key presses of every device, whichever window has the focus)
// on a connection and thread of their own. Each raw event names the device it
// came from; those of the XTEST devices (input that programs inject, this
// one's own included) and of the program's own virtual devices are left out.
class X11PhysicalInput final : public PhysicalInput {
  public:
    // Null, with the reason in `why`, when the display cannot be opened or
    // has no XInput 2.2.
    static std::unique_ptr<X11PhysicalInput> open(const char* display_name = nullptr,
                                                  std::string* why = nullptr);
    ~X11PhysicalInput() override;
    X11PhysicalInput(const X11PhysicalInput&) = delete;
    X11PhysicalInput& operator=(const X11PhysicalInput&) = delete;

    PhysicalInputCounts counts() const override;

  private:
    X11PhysicalInput() = default;
    void run();
    // The devices whose events count: the slave devices that are no injecting ones.
    void read_devices();

    void* display_ = nullptr;  // Display*
    int opcode_ = 0;           // of the XInput extension
    int wake_[2] = {-1, -1};
    std::thread thread_;
    std::set<int> real_devices_;  // the thread's own
    std::atomic<std::uint64_t> pointer_{0};
    std::atomic<std::uint64_t> keyboard_{0};
};

}  // namespace kelmtor
