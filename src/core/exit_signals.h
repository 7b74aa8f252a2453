#pragma once

#include <functional>

namespace kelmtor {

// Watches for the termination and interrupt requests of the process (SIGTERM,
// SIGINT, SIGHUP, and the console close events on Windows). The signal handler itself
// only records the request; `on_request` then runs on a dedicated background
// thread, once per request, where it may do anything a normal thread may.
// Installing a second time replaces the callback.
void watch_exit_signals(std::function<void(int signal_number)> on_request);

// Holds the exit requests back until `watch_exit_signals` is in place, which
// lets them through again: one that comes in between waits for the watch
// instead of ending the process with the default action. The first call of main.
void hold_exit_signals();

}  // namespace kelmtor
