#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>

namespace kelmtor {

// One window program per application directory. The running one holds a lock
// on "kelmtor.lock" there, which the operating system lets go of when the
// process ends in any way, so a crash leaves no stale lock behind. A later
// start finds the lock held and asks the running one, over a channel named
// after the lock file, to bring its window to the front.
class InstanceLock {
  public:
    enum class State { acquired, held_elsewhere, failed };

    explicit InstanceLock(const std::filesystem::path& app_dir);
    ~InstanceLock();  // lets go of the lock and stops serving requests
    InstanceLock(const InstanceLock&) = delete;
    InstanceLock& operator=(const InstanceLock&) = delete;

    // Takes the lock unless another process holds it (`failure` says why a
    // lock could not be tried at all).
    State acquire();
    const std::filesystem::path& file() const { return file_; }
    const std::string& failure() const { return failure_; }

    // For the holder: whenever a later start asks, `on_request` runs on a
    // background thread with the answer to give once the window is in front
    // (callable once, from any thread). False when the channel could not be
    // opened (`failure` says why).
    using Answer = std::function<void()>;
    bool serve_front_requests(std::function<void(Answer answer)> on_request);

    // For a later start: asks the holder to bring its window to the front and
    // waits up to `timeout` for the answer; false when the holder cannot be
    // reached or does not answer in time.
    bool request_front(std::chrono::milliseconds timeout) const;

  private:
    struct Channel;
    std::filesystem::path file_;
    std::string channel_name_;
    std::string failure_;
    std::intptr_t handle_ = -1;  // the locked file (a descriptor or a HANDLE)
    std::unique_ptr<Channel> channel_;
};

}  // namespace kelmtor
