#include "core/exit_signals.h"

#include <mutex>
#include <utility>

#include "core/exit_signal_watch.h"

namespace kelmtor {
namespace {

std::mutex g_callback_mutex;
std::function<void(int)> g_callback;
int g_held_signal = 0;  // a request that came before the callback

std::once_flag g_started;

}  // namespace

namespace exit_signal_watch {

void deliver(int signal_number) {
    std::function<void(int)> callback;
    {
        std::lock_guard lock(g_callback_mutex);
        callback = g_callback;
        if (!callback) g_held_signal = signal_number;
    }
    if (callback) callback(signal_number);
}

void start_once() {
    std::call_once(g_started, start);
}

}  // namespace exit_signal_watch

void hold_exit_signals() {
    exit_signal_watch::hold();
}

void watch_exit_signals(std::function<void(int)> on_request) {
    int held = 0;
    {
        std::lock_guard lock(g_callback_mutex);
        g_callback = std::move(on_request);
        held = std::exchange(g_held_signal, 0);
    }
    exit_signal_watch::start_once();
    exit_signal_watch::release(held);
}

}  // namespace kelmtor
