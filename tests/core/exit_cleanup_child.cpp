// A stand-in program for the exit-cleanup tests. It "holds" modifier keys
// through a recording stand-in that prints every key-up and the withdrawal of
// the keep-awake request, says "ready", then waits for its end.
//   hold    : holds ALT and SHIFT; a signal asks it to quit; main returns
//   early   : holds ALT and SHIFT; no quit request is installed (before the window exists)
//   normal  : holds nothing and returns from main at once
#include <atomic>
#include <chrono>
#include <cstdio>
#include <set>
#include <string>
#include <thread>

#include "core/exit_cleanup.h"

namespace {

std::atomic<bool> g_quit{false};

struct RecordingModifiers {
    std::set<std::string> held;
    void release_all() {
        for (const auto& key : held) std::printf("key up %s\n", key.c_str());
        held.clear();
        std::fflush(stdout);
    }
};

RecordingModifiers g_modifiers;

}  // namespace

int main(int argc, char** argv) {
    using kelmtor::ExitCleanup;
    const std::string mode = argc > 1 ? argv[1] : "normal";
    auto& cleanup = ExitCleanup::instance();
    if (mode == "early") {
        cleanup.install();
    } else {
        cleanup.install([] { g_quit = true; });
    }
    cleanup.set_withdraw_keep_awake([] {
        std::printf("keep-awake withdrawn\n");
        std::fflush(stdout);
    });
    if (mode != "normal") g_modifiers.held = {"alt", "shift"};
    cleanup.set_release_modifiers([] { g_modifiers.release_all(); });
    std::printf("ready\n");
    std::fflush(stdout);
    if (mode == "normal") return 0;
    for (int i = 0; i < 1000 && !g_quit; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    std::printf(g_quit ? "quit requested\n" : "timed out\n");
    return g_quit ? 0 : 3;
}
