#include "platform/x11/x11_key_guardian.h"

#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <set>
#include <utility>

namespace kelmtor {
namespace {

struct Message {
    char kind;  // 'k' key, 'b' button
    char down;
    unsigned short code;
};

// The guardian's whole life: follow the messages, then let go of what is held.
[[noreturn]] void guard(int input, const char* display_name) {
    // The terminal's Ctrl+C or a group kill must not end it before the program.
    signal(SIGINT, SIG_IGN);
    signal(SIGTERM, SIG_IGN);
    signal(SIGHUP, SIG_IGN);
    signal(SIGPIPE, SIG_IGN);
    std::set<std::pair<char, unsigned>> held;
    Message m{};
    while (true) {
        const ssize_t n = read(input, &m, sizeof m);
        if (n == static_cast<ssize_t>(sizeof m)) {
            if (m.down) {
                held.insert({m.kind, m.code});
            } else {
                held.erase({m.kind, m.code});
            }
            continue;
        }
        if (n < 0 && errno == EINTR) continue;
        break;  // end of the pipe: the program is gone
    }
    if (!held.empty()) {
        if (Display* dpy = XOpenDisplay(display_name)) {
            for (const auto& [kind, code] : held) {
                if (kind == 'k') {
                    XTestFakeKeyEvent(dpy, code, False, CurrentTime);
                } else {
                    XTestFakeButtonEvent(dpy, code, False, CurrentTime);
                }
            }
            XSync(dpy, False);
            XCloseDisplay(dpy);
        }
    }
    _exit(0);
}

}  // namespace

X11KeyGuardian::X11KeyGuardian(const char* display_name) {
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
        // Only the pipe and the standard streams stay open.
        const long max = sysconf(_SC_OPEN_MAX);
        for (int fd = 3; fd < (max > 0 && max < 65536 ? max : 1024); ++fd)
            if (fd != fds[0]) close(fd);
        guard(fds[0], display_name);
    }
    close(fds[0]);
    fcntl(fds[1], F_SETFD, FD_CLOEXEC);
    pipe_ = fds[1];
    pid_ = pid;
}

X11KeyGuardian::~X11KeyGuardian() {
    if (pipe_ >= 0) close(pipe_);
    if (pid_ > 0) waitpid(pid_, nullptr, 0);
}

void X11KeyGuardian::tell(char kind, unsigned code, bool down) {
    if (pipe_ < 0) return;
    const Message m{kind, static_cast<char>(down ? 1 : 0), static_cast<unsigned short>(code)};
    // One small write is atomic on a pipe; a full pipe (a stuck guardian) drops it.
    [[maybe_unused]] const ssize_t n = write(pipe_, &m, sizeof m);
}

}  // namespace kelmtor
