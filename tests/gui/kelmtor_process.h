#pragma once

// The real kelmtor program as a child process, run from a private folder (its
// application directory: settings and logs land there), for tests that look at
// it from outside.

#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "support/child_process.h"
#include "support/ordinary_user.h"
#include "support/temp_dir.h"

namespace kelmtor::test {

class KelmtorProcess {
  public:
    struct Start {
        std::string config{};  // the text of a "configfile.ini" to start with (none: first run)
        // Variables of the program's own (DISPLAY for another X server).
        std::vector<std::pair<std::string, std::string>> env{};
        std::vector<std::string> unset{};  // variables it starts without
        std::vector<int> held_signals{};   // see ChildProcess
        // Runs from this folder, with the copy of the program already there or
        // put there (a second start beside a running one); none: a folder of its own.
        std::filesystem::path folder{};
        // Runs as this user (its HOME and runtime folder), not as the test's;
        // a folder of the program's own is given to the user.
        const OrdinaryUser* user = nullptr;
    };

    explicit KelmtorProcess(std::vector<std::string> args, const std::string& config = "",
                            std::vector<std::pair<std::string, std::string>> env = {})
        : KelmtorProcess(std::move(args), Start{.config = config, .env = std::move(env)}) {}

    KelmtorProcess(std::vector<std::string> args, Start start) {
        namespace fs = std::filesystem;
        dir_ = start.folder.empty() ? own_dir_.emplace().path() : start.folder;
        output_ = dir_ / ("stdout-" + std::to_string(++runs_) + ".txt");
        if (!fs::exists(dir_ / "kelmtor")) fs::copy_file(KELMTOR_BINARY, dir_ / "kelmtor");
        if (!start.config.empty()) std::ofstream(dir_ / "configfile.ini") << start.config;
        // A folder of the user's own, as a program the user unpacked has.
        if (start.user && own_dir_) start.user->give(dir_);
        args.insert(args.begin(), (dir_ / "kelmtor").string());
        start.env.insert(start.env.begin(), {"KELMTOR_RUNTIME_DIR", KELMTOR_SOURCE_ROOT "/.cache"});
        child_ = std::make_unique<ChildProcess>(
            std::move(args), ChildProcess::Options{.output = output_,
                                                   .with_errors = true,
                                                   .cwd = {},
                                                   .env = std::move(start.env),
                                                   .unset = std::move(start.unset),
                                                   .held_signals = std::move(start.held_signals),
                                                   .in_child = [user = start.user] {
                                                       return !user || user->become();
                                                   }});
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
    // Standard output and error.
    std::string output() const { return read_text(output_); }
    std::string event_log() const { return read_text(dir_ / "event.log"); }
    std::string error_log() const { return read_text(dir_ / "error.log"); }
    const std::filesystem::path& dir() const { return dir_; }
    pid_t pid() const { return child_->pid(); }

  private:
    std::optional<TempDir> own_dir_;
    std::filesystem::path dir_;
    std::filesystem::path output_;
    std::unique_ptr<ChildProcess> child_;  // goes before the folder
    static inline int runs_ = 0;
};

}  // namespace kelmtor::test
