// Holds Alt and Ctrl through the real X11 desktop, says so, then dies of the
// signal named on its command line ("SEGV", "ABRT", "KILL").
#include <signal.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>

#include "platform/x11/x11_desktop.h"

int main(int argc, char** argv) {
    if (argc != 2) return 2;
    auto desktop = kelmtor::X11Desktop::open();
    if (!desktop) return 1;
    desktop->key_event(kelmtor::vk::alt, true);
    desktop->key_event(kelmtor::vk::ctrl, true);
    std::printf("held\n");
    std::fflush(stdout);
    const int sig = std::strcmp(argv[1], "SEGV") == 0   ? SIGSEGV
                    : std::strcmp(argv[1], "ABRT") == 0 ? SIGABRT
                                                        : SIGKILL;
    signal(sig, SIG_DFL);
    raise(sig);
    return 3;
}
