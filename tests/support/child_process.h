#pragma once

// A program run as a child process for tests that look at it from outside:
// its output goes to a file, it may start in a folder and with variables of
// its own, and it is killed if the test leaves it running.

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace kelmtor::test {

class ChildProcess {
  public:
    struct Options {
        std::filesystem::path output;                          // standard output goes here
        bool with_errors = false;                              // and standard error too
        std::filesystem::path cwd;                             // empty: the test's own
        std::vector<std::pair<std::string, std::string>> env;  // set in the child only
        std::vector<std::string> unset{};                      // removed in the child only
        // Signals sent before the program starts, held back as it starts
        // (blocked and pending): what a signal in its first moments meets.
        std::vector<int> held_signals{};
        // Run in the child just before the program starts (becoming another
        // user, say); the program does not start when it gives false.
        std::function<bool()> in_child{};
    };

    ChildProcess(std::vector<std::string> argv, const Options& o) {
        pid_ = fork();
        if (pid_ == 0) {
            if (!o.cwd.empty() && chdir(o.cwd.c_str()) != 0) _exit(126);
            FILE* f = std::fopen(o.output.c_str(), "w");
            dup2(fileno(f), 1);
            if (o.with_errors) dup2(fileno(f), 2);
            for (const auto& [name, value] : o.env) setenv(name.c_str(), value.c_str(), 1);
            for (const auto& name : o.unset) unsetenv(name.c_str());
            if (!o.held_signals.empty()) {
                sigset_t held;
                sigemptyset(&held);
                for (int sig : o.held_signals) sigaddset(&held, sig);
                sigprocmask(SIG_BLOCK, &held, nullptr);
                for (int sig : o.held_signals) kill(getpid(), sig);
            }
            if (o.in_child && !o.in_child()) _exit(126);
            std::vector<char*> args;
            for (auto& a : argv) args.push_back(a.data());
            args.push_back(nullptr);
            execv(args[0], args.data());
            _exit(127);
        }
    }
    ~ChildProcess() {
        if (pid_ > 0 && !status_) {
            kill(pid_, SIGKILL);
            waitpid(pid_, nullptr, 0);
        }
    }
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;

    pid_t pid() const { return pid_; }
    void signal(int sig) { kill(pid_, sig); }
    bool running() {
        if (status_) return false;
        int status = 0;
        if (waitpid(pid_, &status, WNOHANG) == pid_) {
            status_ = status;
            return false;
        }
        return true;
    }
    // The exit status once the program ended within the time (-1: it did not;
    // 128 + n: killed by signal n).
    int wait_exit(double seconds) {
        const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
        while (running() && std::chrono::steady_clock::now() < end)
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        if (!status_) return -1;
        return WIFEXITED(*status_) ? WEXITSTATUS(*status_) : 128 + WTERMSIG(*status_);
    }

  private:
    pid_t pid_ = -1;
    std::optional<int> status_;
};

}  // namespace kelmtor::test
