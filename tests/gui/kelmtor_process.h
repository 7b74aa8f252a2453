#pragma once

// The real kelmtor program as a child process, run from a private folder (its
// application directory: settings and logs land there), for tests that look at
// it from outside.

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "support/child_process.h"
#include "support/temp_dir.h"

namespace kelmtor::test {

class KelmtorProcess {
  public:
    // `config`: the text of a "configfile.ini" to start with (none: first run);
    // `env`: variables of the program's own (DISPLAY for another X server).
    explicit KelmtorProcess(std::vector<std::string> args, const std::string& config = "",
                            std::vector<std::pair<std::string, std::string>> env = {}) {
        namespace fs = std::filesystem;
        fs::copy_file(KELMTOR_BINARY, dir_ / "kelmtor");
        if (!config.empty()) std::ofstream(dir_ / "configfile.ini") << config;
        args.insert(args.begin(), (dir_ / "kelmtor").string());
        env.emplace_back("KELMTOR_RUNTIME_DIR", KELMTOR_SOURCE_ROOT "/.cache");
        child_ = std::make_unique<ChildProcess>(std::move(args),
                                                ChildProcess::Options{.output = dir_ / "stdout.txt",
                                                                      .with_errors = true,
                                                                      .cwd = {},
                                                                      .env = std::move(env)});
    }

    void signal(int sig) { child_->signal(sig); }
    // Whether the program has a thread of this name (the signal watcher,
    // "exit-signals", starts as its main begins).
    bool has_thread(const std::string& name) const {
        std::error_code ec;
        const std::filesystem::path tasks = "/proc/" + std::to_string(child_->pid()) + "/task";
        for (auto it = std::filesystem::directory_iterator(tasks, ec);
             !ec && it != std::filesystem::directory_iterator(); it.increment(ec)) {
            std::ifstream comm(it->path() / "comm");
            std::string line;
            if (std::getline(comm, line) && line == name) return true;
        }
        return false;
    }
    bool running() { return child_->running(); }
    // The exit status once the program ended within the time (-1: it did not;
    // 128 + n: killed by signal n).
    int wait_exit(double seconds = 20) { return child_->wait_exit(seconds); }
    std::string output() const { return read_text(dir_ / "stdout.txt"); }
    std::string event_log() const { return read_text(dir_ / "event.log"); }
    const std::filesystem::path& dir() const { return dir_.path(); }

  private:
    TempDir dir_;
    std::unique_ptr<ChildProcess> child_;  // goes before the folder
};

}  // namespace kelmtor::test
