#pragma once

// The operating system's side of the exit-signal watch (core/exit_signals.h):
// one implementation per system, beside the shared part that keeps the
// callback.

namespace kelmtor::exit_signal_watch {

// Hands a request to the callback, or keeps it until there is one. Called by
// the watcher's thread.
void deliver(int signal_number);

// Starts the watcher's thread and its handlers, the first time only.
void start_once();

// ---- per system ----
// Installs the handlers and starts the thread that delivers what they catch.
void start();
// The first call of main: requests from now on wait for the callback.
void hold();
// The callback is in place; `held` is a request `deliver` kept (0: none).
void release(int held);

}  // namespace kelmtor::exit_signal_watch
