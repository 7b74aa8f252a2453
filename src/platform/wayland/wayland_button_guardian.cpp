#include "platform/wayland/wayland_button_guardian.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <set>

#include "platform/wayland/wlr_virtual_calls.h"

namespace kelmtor {
namespace {

struct Message {
    std::uint16_t code;
    std::uint8_t down;
    std::uint8_t unused;
};

std::uint32_t now_ms() {
    timespec t{};
    clock_gettime(CLOCK_MONOTONIC, &t);
    return static_cast<std::uint32_t>(t.tv_sec * 1000 + t.tv_nsec / 1000000);
}

// The guardian's whole life: its own pointer first, then the messages, then
// let go of what is held.
[[noreturn]] void guard(int input, const char* display) {
    // The terminal's Ctrl+C or a group kill must not end it before the program.
    signal(SIGINT, SIG_IGN);
    signal(SIGTERM, SIG_IGN);
    signal(SIGHUP, SIG_IGN);
    signal(SIGPIPE, SIG_IGN);
    auto pointer = connect_wlr_virtual_input(display, nullptr, false);
    std::set<unsigned> held;
    Message m{};
    while (true) {
        const ssize_t n = read(input, &m, sizeof m);
        if (n == static_cast<ssize_t>(sizeof m)) {
            if (m.down) {
                held.insert(m.code);
            } else {
                held.erase(m.code);
            }
            continue;
        }
        if (n < 0 && errno == EINTR) continue;
        break;  // end of the pipe: the program is gone
    }
    if (pointer && !held.empty()) {
        for (unsigned code : held) pointer->button(now_ms(), code, false);
        pointer->frame();
        pointer->flush();
        pointer->settle(1.0);
    }
    pointer.reset();
    _exit(0);
}

}  // namespace

WaylandButtonGuardian::WaylandButtonGuardian(const char* display) {
    int fds[2];
    if (pipe(fds) != 0) return;
    const pid_t pid = fork();
    if (pid < 0) {
        close(fds[0]);
        close(fds[1]);
        return;
    }
    if (pid == 0) {
        close(fds[1]);
        // Only the pipe and the standard streams stay open: the program's
        // devices and connections must go with the program.
        const long max = sysconf(_SC_OPEN_MAX);
        for (int fd = 3; fd < (max > 0 && max < 65536 ? max : 1024); ++fd)
            if (fd != fds[0]) close(fd);
        guard(fds[0], display);
    }
    close(fds[0]);
    fcntl(fds[1], F_SETFD, FD_CLOEXEC);
    pipe_ = fds[1];
    pid_ = pid;
}

WaylandButtonGuardian::~WaylandButtonGuardian() {
    if (pipe_ >= 0) close(pipe_);
    if (pid_ > 0) waitpid(pid_, nullptr, 0);
}

void WaylandButtonGuardian::button(unsigned code, bool down) {
    if (pipe_ < 0) return;
    const Message m{static_cast<std::uint16_t>(code), static_cast<std::uint8_t>(down ? 1 : 0), 0};
    // One small write is atomic on a pipe; a full pipe (a stuck guardian) drops it.
    [[maybe_unused]] const ssize_t n = write(pipe_, &m, sizeof m);
}

}  // namespace kelmtor
