// Drives one input backend from its command line, for the tests that watch
// what a compositor delivers (a process of its own, so that a test can kill it
// with keys held):
//   input_driver wayland|uinput [--area WxH] COMMAND...
// Commands: move X Y | by DX DY | down KEY | up KEY | chord KEY+KEY... |
// press left|right | release left|right | scroll UNITS | hscroll UNITS |
// release-all | wait MS | await-signal (waits for SIGUSR1: the test's word
// that its client has taken the new devices) | hold (prints "holding", then
// waits to be killed) | abort. KEY is a key name ("ctrl", "v", "f5"). Prints "ready" once the
// devices are made, and "done" at the end.

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "platform/uinput/uinput_input.h"
#include "platform/wayland/wayland_input.h"

using namespace kelmtor;

namespace {

int key_of(const std::string& name) {
    const auto code = key_code(name);
    if (!code) {
        std::fprintf(stderr, "input_driver: no key %s\n", name.c_str());
        std::exit(2);
    }
    return *code;
}

MouseButton button_of(const std::string& name) {
    return name == "right" ? MouseButton::right : MouseButton::left;
}

void say(const char* line) {
    std::printf("%s\n", line);
    std::fflush(stdout);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) return 2;
    sigset_t usr1;
    sigemptyset(&usr1);
    sigaddset(&usr1, SIGUSR1);
    sigprocmask(SIG_BLOCK, &usr1, nullptr);
    const std::string backend = argv[1];
    int i = 2;
    std::optional<ScreenRect> area;
    if (i + 1 < argc && std::strcmp(argv[i], "--area") == 0) {
        int w = 0, h = 0;
        if (std::sscanf(argv[i + 1], "%dx%d", &w, &h) != 2) return 2;
        area = ScreenRect{0, 0, w, h};
        i += 2;
    }
    std::string error;
    std::unique_ptr<DesktopInput> input;
    const auto source = [area] { return area; };
    if (backend == "wayland") {
        input = open_wayland_input(source, &error);
    } else if (backend == "uinput") {
        input = open_uinput_input(source, &error);
    }
    if (!input) {
        std::fprintf(stderr, "input_driver: %s\n", error.c_str());
        return 1;
    }
    say("ready");
    int failures = 0;
    const auto check = [&](bool ok, const std::string& what) {
        if (!ok) {
            ++failures;
            std::fprintf(stderr, "input_driver: %s failed\n", what.c_str());
        }
    };
    for (; i < argc; ++i) {
        const std::string command = argv[i];
        const auto next = [&]() -> std::string {
            if (i + 1 >= argc) std::exit(2);
            return argv[++i];
        };
        if (command == "move") {
            const int x = std::stoi(next()), y = std::stoi(next());
            check(input->set_cursor_pos(x, y), command);
        } else if (command == "by") {
            const int dx = std::stoi(next()), dy = std::stoi(next());
            check(input->move_pointer_relative(dx, dy), command);
        } else if (command == "down" || command == "up") {
            check(input->key_event(key_of(next()), command == "down"), command);
        } else if (command == "chord") {
            std::vector<int> codes;
            std::string keys = next();
            for (std::size_t start = 0; start <= keys.size();) {
                const std::size_t plus = keys.find('+', start);
                codes.push_back(key_of(keys.substr(start, plus - start)));
                if (plus == std::string::npos) break;
                start = plus + 1;
            }
            check(input->key_combination(codes), command);
        } else if (command == "press" || command == "release") {
            check(input->mouse_button(button_of(next()), command == "press"), command);
        } else if (command == "scroll") {
            check(input->scroll(std::stoi(next())), command);
        } else if (command == "hscroll") {
            check(input->scroll_horizontal(std::stoi(next())), command);
        } else if (command == "release-all") {
            input->release_held_input();
        } else if (command == "wait") {
            std::this_thread::sleep_for(std::chrono::milliseconds(std::stoi(next())));
        } else if (command == "await-signal") {
            int signal = 0;
            sigwait(&usr1, &signal);
        } else if (command == "hold") {
            say("holding");
            while (true) std::this_thread::sleep_for(std::chrono::seconds(1));
        } else if (command == "abort") {
            std::abort();
        } else {
            std::fprintf(stderr, "input_driver: unknown command %s\n", command.c_str());
            return 2;
        }
    }
    say("done");
    return failures == 0 ? 0 : 1;
}
