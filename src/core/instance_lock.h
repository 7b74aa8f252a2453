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
//
// On Linux the channel is a socket in the user's private runtime folder
// ($XDG_RUNTIME_DIR when it is the user's own and closed to others, else a
// folder of the user's own in the temporary folder, mode 0700): other users
// can neither reach it nor take its name first, and each side checks that the
// other runs as the same user. A settings folder that cannot hold the lock
// file (a read-only home) has the lock kept in that runtime folder instead.
class InstanceLock {
  public:
    enum class State { acquired, held_elsewhere, failed };

    explicit InstanceLock(const std::filesystem::path& app_dir);
    ~InstanceLock();  // lets go of the lock and stops serving requests
    InstanceLock(const InstanceLock&) = delete;
    InstanceLock& operator=(const InstanceLock&) = delete;

    // Takes the lock unless another process holds it (`failure` says why a
    // lock could not be had at all).
    State acquire();
    // The lock file in use: "kelmtor.lock" in the application directory, or
    // the one in the private runtime folder that stands in for it.
    const std::filesystem::path& file() const { return file_; }
    const std::string& failure() const { return failure_; }
    // Why the application directory could not hold the lock file, when the
    // runtime folder's file stands in for it (or no lock could be had); empty
    // while the application directory holds it.
    const std::string& folder_problem() const { return folder_problem_; }

    // For the holder: whenever a later start on the same `display` asks,
    // `on_request` runs on a background thread with the answer to give once
    // the window is in front (callable once, from any thread). A start on
    // another display hears where this one runs and nothing else happens.
    // False when the channel could not be opened (`failure` says why).
    // A later start with `Ask::toggle` (`kelmtor --toggle`) runs `on_toggle`
    // instead, where one is given: what the hot key does, for a desktop
    // shortcut where the hot key cannot be had.
    using Answer = std::function<void()>;
    bool serve_front_requests(const std::string& display,
                              std::function<void(Answer answer)> on_request,
                              std::function<void(Answer answer)> on_toggle = {});

    // For a later start on `display`: asks the holder to bring its window to
    // the front and waits up to `timeout` for the answer.
    enum class Front {
        in_front,       // the holder answered: its window is in front
        other_display,  // the holder runs on another display (`display`)
        unreachable,    // nobody answered in time (`failure` says why when known)
    };
    struct FrontAnswer {
        Front outcome = Front::unreachable;
        std::string display;  // the holder's, for `other_display`
    };
    enum class Ask { front, toggle };
    FrontAnswer request_front(const std::string& display, std::chrono::milliseconds timeout,
                              Ask ask = Ask::front) const;
    // Why the last `request_front` found nobody, when it can tell.
    const std::string& request_failure() const { return request_failure_; }

    // Where the channel lives (a socket's path on Linux), for messages and tests.
    std::string channel_address() const;

  private:
    struct Channel;
    std::filesystem::path folder_file_;  // "kelmtor.lock" in the application directory
    std::filesystem::path file_;
    std::string channel_name_;
    std::string failure_;
    mutable std::string request_failure_;
    std::string folder_problem_;
    std::intptr_t handle_ = -1;  // the locked file (a descriptor or a HANDLE)
    std::unique_ptr<Channel> channel_;
};

}  // namespace kelmtor
