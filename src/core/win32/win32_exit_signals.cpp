#include <windows.h>

#include <csignal>
#include <thread>

#include "core/exit_signal_watch.h"

namespace kelmtor::exit_signal_watch {
namespace {

HANDLE g_event = nullptr;
volatile LONG g_pending_signal = 0;

BOOL WINAPI console_handler(DWORD type) {
    const int signal_number = type == CTRL_C_EVENT ? SIGINT : SIGTERM;
    InterlockedExchange(&g_pending_signal, signal_number);
    SetEvent(g_event);
    // Console close events end the process when the handler returns; give the
    // orderly exit a moment to run first.
    if (type == CTRL_CLOSE_EVENT || type == CTRL_LOGOFF_EVENT || type == CTRL_SHUTDOWN_EVENT) {
        Sleep(2000);
    }
    return TRUE;
}

}  // namespace

void start() {
    g_event = CreateEventW(nullptr, FALSE, FALSE, nullptr);
    SetConsoleCtrlHandler(console_handler, TRUE);
    std::thread([] {
        for (;;) {
            if (WaitForSingleObject(g_event, INFINITE) != WAIT_OBJECT_0) return;
            deliver(static_cast<int>(InterlockedExchange(&g_pending_signal, 0)));
        }
    }).detach();
}

// The console handler goes in at once; a request it catches before the
// callback is kept for it.
void hold() {
    start_once();
}

void release(int held) {
    if (held == 0) return;
    InterlockedExchange(&g_pending_signal, held);
    SetEvent(g_event);
}

}  // namespace kelmtor::exit_signal_watch
