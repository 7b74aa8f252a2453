#pragma once

#include <atomic>
#include <functional>
#include <mutex>

namespace kelmtor {

// The last line of defence for the user's keyboard: whenever the process ends
// in an orderly way (return from main, std::exit, SIGTERM, SIGINT), every
// modifier key the program holds is released and the keep-awake request is
// withdrawn, exactly once, each step's failure swallowed. SIGHUP counts as
// SIGTERM.
//
// The signal handler only records the request. A watcher thread then asks the
// program to quit through `request_exit` (for example by posting a quit to the
// event loop), after which main returns and the cleanup runs at exit. Without a
// quit request, or on a second signal, the watcher runs the cleanup itself and
// ends the process with status 0.
class ExitCleanup {
  public:
    static ExitCleanup& instance();

    // Registers the cleanup for the normal end of the process and installs the
    // signal watch. `request_exit` runs on the watcher thread.
    void install(std::function<void()> request_exit = {});

    // Replaces the quit request (for example once the program's event loop can
    // take it); without one a signal ends the process at once, in order.
    void set_request_exit(std::function<void()> request_exit);
    // Releases every modifier key the program holds (set once the main window exists).
    void set_release_modifiers(std::function<void()> release);
    // Withdraws the program's keep-awake request.
    void set_withdraw_keep_awake(std::function<void()> withdraw);

    // Runs the two steps, the first time only.
    void run();
    bool has_run() const { return done_.load(); }

  private:
    ExitCleanup() = default;
    void on_signal();

    std::mutex mutex_;
    std::function<void()> request_exit_;
    std::function<void()> release_modifiers_;
    std::function<void()> withdraw_keep_awake_;
    std::atomic<bool> done_{false};
    std::atomic<int> signals_seen_{0};
};

}  // namespace kelmtor
