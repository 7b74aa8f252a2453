#include <fcntl.h>
#include <pthread.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <thread>

#include "core/exit_signal_watch.h"
#include "core/thread_name.h"

namespace kelmtor::exit_signal_watch {
namespace {

int g_pipe[2] = {-1, -1};

extern "C" void on_signal(int signal_number) {
    // write() is async-signal-safe; keep errno as the interrupted code left it.
    const int saved_errno = errno;
    const unsigned char byte = static_cast<unsigned char>(signal_number);
    [[maybe_unused]] const ssize_t written = write(g_pipe[1], &byte, 1);
    errno = saved_errno;
}

sigset_t exit_signal_set() {
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, SIGTERM);
    sigaddset(&set, SIGINT);
    sigaddset(&set, SIGHUP);
    return set;
}

}  // namespace

void start() {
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

// Blocked signals stay pending (threads started meanwhile keep them blocked,
// which is as well: the handlers' thread takes them).
void hold() {
    const sigset_t set = exit_signal_set();
    pthread_sigmask(SIG_BLOCK, &set, nullptr);
}

// The watcher started with the callback in place: what was held is still pending.
void release(int) {
    const sigset_t set = exit_signal_set();
    pthread_sigmask(SIG_UNBLOCK, &set, nullptr);
}

}  // namespace kelmtor::exit_signal_watch
