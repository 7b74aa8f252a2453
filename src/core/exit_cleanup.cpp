/*
 * Runs two cleanup steps once, either through atexit at a normal end or straight from the signal
 * watcher's thread. The steps and the quit request are handed in under one mutex, and an atomic
 * flag decides which of the two routes does the work.
 */
#include "core/exit_cleanup.h"

#include <cstdio>
#include <cstdlib>

#include "core/exit_signals.h"

namespace kelmtor {

ExitCleanup& ExitCleanup::instance() {
    static ExitCleanup* cleanup = new ExitCleanup();  // never destroyed: used at exit
    return *cleanup;
}

void ExitCleanup::install(std::function<void()> request_exit) {
    {
        std::lock_guard lock(mutex_);
        request_exit_ = std::move(request_exit);
    }
    static std::once_flag registered;
    std::call_once(registered, [] { std::atexit([] { ExitCleanup::instance().run(); }); });
    watch_exit_signals([this](int) { on_signal(); });
}

void ExitCleanup::set_request_exit(std::function<void()> request_exit) {
    std::lock_guard lock(mutex_);
    request_exit_ = std::move(request_exit);
}

void ExitCleanup::set_release_modifiers(std::function<void()> release) {
    std::lock_guard lock(mutex_);
    release_modifiers_ = std::move(release);
}

void ExitCleanup::set_withdraw_keep_awake(std::function<void()> withdraw) {
    std::lock_guard lock(mutex_);
    withdraw_keep_awake_ = std::move(withdraw);
}

void ExitCleanup::run() {
    if (done_.exchange(true)) return;
    std::function<void()> release;
    std::function<void()> withdraw;
    {
        // The copies are called after the lock is gone, so a step may itself call a setter without
        // deadlock.
        std::lock_guard lock(mutex_);
        release = release_modifiers_;
        withdraw = withdraw_keep_awake_;
    }
    try {
        if (release) release();
    } catch (...) {
    }
    try {
        if (withdraw) withdraw();
    } catch (...) {
    }
}

void ExitCleanup::on_signal() {
    std::function<void()> request;
    {
        std::lock_guard lock(mutex_);
        request = request_exit_;
    }
    const bool first = signals_seen_.fetch_add(1) == 0;
    if (first && request) {
        // A request that throws falls through, and this thread ends the process itself.
        try {
            request();
            return;
        } catch (...) {
        }
    }
    run();
    std::fflush(nullptr);
    // _Exit skips the atexit handlers, hence the direct run() and the flush before it.
    std::_Exit(0);
}

}  // namespace kelmtor
