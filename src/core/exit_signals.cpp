#include "core/exit_signals.h"

#include <csignal>
#include <memory>
#include <mutex>
#include <thread>
#include <utility>

#include "core/thread_name.h"

#ifdef _WIN32
#include <windows.h>
#else
#include <fcntl.h>
#include <pthread.h>
#include <unistd.h>
#include <cerrno>
#endif

namespace kelmtor {
namespace {

std::mutex g_callback_mutex;
std::function<void(int)> g_callback;
int g_held_signal = 0;  // a request that came before the callback

void deliver(int signal_number) {
    std::function<void(int)> callback;
    {
        std::lock_guard lock(g_callback_mutex);
        callback = g_callback;
        if (!callback) g_held_signal = signal_number;
    }
    if (callback) callback(signal_number);
}

#ifdef _WIN32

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

void start_watching() {
    g_event = CreateEventW(nullptr, FALSE, FALSE, nullptr);
    SetConsoleCtrlHandler(console_handler, TRUE);
    std::thread([] {
        for (;;) {
            if (WaitForSingleObject(g_event, INFINITE) != WAIT_OBJECT_0) return;
            deliver(static_cast<int>(InterlockedExchange(&g_pending_signal, 0)));
        }
    }).detach();
}

#else

int g_pipe[2] = {-1, -1};

extern "C" void on_signal(int signal_number) {
    // write() is async-signal-safe; keep errno as the interrupted code left it.
    const int saved_errno = errno;
    const unsigned char byte = static_cast<unsigned char>(signal_number);
    [[maybe_unused]] const ssize_t written = write(g_pipe[1], &byte, 1);
    errno = saved_errno;
}

void start_watching() {
    if (pipe(g_pipe) != 0) return;
    for (int fd : g_pipe) fcntl(fd, F_SETFD, FD_CLOEXEC);
    fcntl(g_pipe[1], F_SETFL, O_NONBLOCK);

    struct sigaction action {};
    action.sa_handler = on_signal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    sigaction(SIGTERM, &action, nullptr);
    sigaction(SIGINT, &action, nullptr);
    // A closed terminal ends the program as orderly as Ctrl+C does.
    sigaction(SIGHUP, &action, nullptr);

    std::thread([] {
        name_this_thread("exit-signals");
        for (;;) {
            unsigned char byte = 0;
            const ssize_t n = read(g_pipe[0], &byte, 1);
            if (n == 1) {
                deliver(byte);
            } else if (n < 0 && errno == EINTR) {
                continue;
            } else {
                return;
            }
        }
    }).detach();
}

sigset_t exit_signal_set() {
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, SIGTERM);
    sigaddset(&set, SIGINT);
    sigaddset(&set, SIGHUP);
    return set;
}

#endif

std::once_flag g_started;

}  // namespace

void hold_exit_signals() {
#ifdef _WIN32
    // The console handler goes in at once; a request it catches before the
    // callback is kept for it.
    std::call_once(g_started, start_watching);
#else
    // Blocked signals stay pending (threads started meanwhile keep them
    // blocked, which is as well: the handlers' thread takes them).
    const sigset_t set = exit_signal_set();
    pthread_sigmask(SIG_BLOCK, &set, nullptr);
#endif
}

void watch_exit_signals(std::function<void(int)> on_request) {
    int held = 0;
    {
        std::lock_guard lock(g_callback_mutex);
        g_callback = std::move(on_request);
        held = std::exchange(g_held_signal, 0);
    }
    std::call_once(g_started, start_watching);
#ifdef _WIN32
    if (held != 0) {
        InterlockedExchange(&g_pending_signal, held);
        SetEvent(g_event);
    }
#else
    (void)held;  // the watcher starts with the callback in place
    const sigset_t set = exit_signal_set();
    pthread_sigmask(SIG_UNBLOCK, &set, nullptr);
#endif
}

}  // namespace kelmtor
