#pragma once

// The real kelmtor program as a child process, run from a private folder (its
// application directory: settings and logs land there), for tests that look at
// it from outside.

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "support/temp_dir.h"

namespace kelmtor::test {

class KelmtorProcess {
  public:
    // `config`: the text of a "configfile.ini" to start with (none: first run).
    explicit KelmtorProcess(std::vector<std::string> args, const std::string& config = "") {
        namespace fs = std::filesystem;
        fs::copy_file(KELMTOR_BINARY, dir_ / "kelmtor");
        if (!config.empty()) std::ofstream(dir_ / "configfile.ini") << config;
        const std::string exe = (dir_ / "kelmtor").string();
        const std::string out = (dir_ / "stdout.txt").string();
        pid_ = fork();
        if (pid_ == 0) {
            FILE* f = std::fopen(out.c_str(), "w");
            dup2(fileno(f), 1);
            dup2(fileno(f), 2);
            setenv("KELMTOR_RUNTIME_DIR", KELMTOR_SOURCE_ROOT "/.cache", 1);
            std::vector<char*> argv{const_cast<char*>(exe.c_str())};
            for (auto& a : args) argv.push_back(a.data());
            argv.push_back(nullptr);
            execv(exe.c_str(), argv.data());
            _exit(127);
        }
    }
    ~KelmtorProcess() {
        if (pid_ > 0 && !status_) {
            kill(pid_, SIGKILL);
            waitpid(pid_, nullptr, 0);
        }
    }
    KelmtorProcess(const KelmtorProcess&) = delete;
    KelmtorProcess& operator=(const KelmtorProcess&) = delete;

    void signal(int sig) { kill(pid_, sig); }
    // Whether the program has a thread of this name (the signal watcher,
    // "exit-signals", starts as its main begins).
    bool has_thread(const std::string& name) const {
        std::error_code ec;
        const std::filesystem::path tasks = "/proc/" + std::to_string(pid_) + "/task";
        for (auto it = std::filesystem::directory_iterator(tasks, ec);
             !ec && it != std::filesystem::directory_iterator(); it.increment(ec)) {
            std::ifstream comm(it->path() / "comm");
            std::string line;
            if (std::getline(comm, line) && line == name) return true;
        }
        return false;
    }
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
    int wait_exit(double seconds = 20) {
        const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
        while (running() && std::chrono::steady_clock::now() < end)
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        if (!status_) return -1;
        return WIFEXITED(*status_) ? WEXITSTATUS(*status_) : 128 + WTERMSIG(*status_);
    }
    std::string output() const { return read_text(dir_ / "stdout.txt"); }
    std::string event_log() const { return read_text(dir_ / "event.log"); }
    const std::filesystem::path& dir() const { return dir_.path(); }

  private:
    TempDir dir_;
    pid_t pid_ = -1;
    std::optional<int> status_;
};

}  // namespace kelmtor::test
