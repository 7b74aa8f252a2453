#pragma once

// A headless sway for the tests, with a runtime folder of its own: no screen,
// no input devices but the virtual ones that tests make, the pixman renderer.
// sway refuses to run as root, so under root (CI) it runs, and so do the
// clients a test starts with `run`, as an ordinary user made for the tests.

#include <grp.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "support/child_process.h"
#include "support/temp_dir.h"

namespace kelmtor::test {

// The text of a file as it is now (empty when there is none).
inline std::string file_text(const std::filesystem::path& path) {
    std::ifstream in(path);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// Waits up to `seconds` until `done` holds.
template <typename Done>
bool wait_until(Done done, double seconds = 10.0) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (!done()) {
        if (std::chrono::steady_clock::now() >= end) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return true;
}

class HeadlessSway {
  public:
    static constexpr const char* kTestUser = "kelmtor-wayland";

    // `config` is appended to the output and border settings. With two
    // outputs the second (HEADLESS-2) lies left of the first, which holds the
    // focus: the first's pixels start at x = 1280 of the layout.
    explicit HeadlessSway(const std::string& config = {}, int outputs = 1) {
        if (getuid() == 0) {
            if (!getpwnam(kTestUser)) {
                const std::string add = std::string("useradd --system --no-create-home --shell "
                                                    "/usr/sbin/nologin ") +
                                        kTestUser + " >/dev/null 2>&1";
                if (std::system(add.c_str()) != 0) return;
            }
            const passwd* user = getpwnam(kTestUser);
            if (!user) return;
            uid_ = user->pw_uid;
            gid_ = user->pw_gid;
        } else {
            uid_ = getuid();
            gid_ = getgid();
        }
        runtime_ = dir_.path() / "runtime";
        std::filesystem::create_directory(runtime_);
        chmod(dir_.path().c_str(), 0755);
        chmod(runtime_.c_str(), 0700);
        if (chown(runtime_.c_str(), uid_, gid_) != 0) return;
        const auto config_path = dir_ / "config";
        std::ofstream(config_path)
            << (outputs == 2 ? "output HEADLESS-1 mode 1280x720 position 1280 0\n"
                               "output HEADLESS-2 mode 1280x720 position 0 0\n"
                               "focus output HEADLESS-1\n"
                             : "output HEADLESS-1 mode 1280x720 position 0 0\n")
            << "default_border none\n"
            << config;
        chmod(config_path.c_str(), 0644);
        sway_ = std::make_unique<ChildProcess>(
            as_user({"/usr/bin/sway", "-c", config_path.string()}),
            ChildProcess::Options{.output = dir_ / "sway.log",
                                  .with_errors = true,
                                  .cwd = {},
                                  .env = environment({{"WLR_BACKENDS", "headless"},
                                                      {"WLR_HEADLESS_OUTPUTS",
                                                       std::to_string(outputs)},
                                                      {"WLR_LIBINPUT_NO_DEVICES", "1"},
                                                      {"WLR_RENDERER", "pixman"}}),
                                  .unset = {"WAYLAND_DISPLAY", "DISPLAY", "SWAYSOCK"}});
        wait_until([&] { return !socket_name().empty() || !sway_->running(); });
        display_ = socket_name();
    }

    // Whether sway runs and takes clients.
    bool running() const { return sway_ && sway_->running() && !display_.empty(); }
    std::string log() const { return file_text(dir_ / "sway.log"); }
    const std::string& display() const { return display_; }
    const std::filesystem::path& runtime_dir() const { return runtime_; }
    // sway's IPC socket.
    std::string ipc_socket() const {
        for (const auto& entry : std::filesystem::directory_iterator(runtime_)) {
            const std::string name = entry.path().filename();
            if (name.rfind("sway-ipc.", 0) == 0) return entry.path();
        }
        return {};
    }

    // A client of this sway, as its user, its output (and errors) in `output`.
    std::unique_ptr<ChildProcess> run(std::vector<std::string> argv,
                                      const std::filesystem::path& output,
                                      std::vector<std::pair<std::string, std::string>> env = {}) {
        // No X display unless `env` gives one (sway's Xwayland).
        std::vector<std::string> unset{"DISPLAY"};
        for (const auto& [name, value] : env)
            if (name == "DISPLAY") unset.clear();
        env.push_back({"WAYLAND_DISPLAY", display_});
        env.push_back({"SWAYSOCK", ipc_socket()});
        return std::make_unique<ChildProcess>(
            as_user(std::move(argv)),
            ChildProcess::Options{.output = output,
                                  .with_errors = true,
                                  .cwd = {},
                                  .env = environment(env),
                                  .unset = unset});
    }

    // A file the test user may write.
    std::filesystem::path scratch(const std::string& name) const { return dir_ / name; }

    // A folder of the test user's own.
    std::filesystem::path user_folder(const std::string& name) const {
        const auto folder = dir_ / name;
        std::filesystem::create_directories(folder);
        if (chown(folder.c_str(), uid_, gid_) != 0) return {};
        return folder;
    }

    // The X display of sway's Xwayland, as sway's own children get it ($DISPLAY);
    // empty without Xwayland.
    std::string xwayland_display() {
        const auto said = runtime_ / "xwayland-display";
        auto ask = run({"/usr/bin/swaymsg", "exec printenv DISPLAY > " + said.string()},
                       dir_ / "swaymsg.log");
        ask->wait_exit(10);
        std::string display;
        wait_until([&] {
            std::ifstream in(said);
            return static_cast<bool>(std::getline(in, display)) && !display.empty();
        }, 5.0);
        return display;
    }

  private:
    std::vector<std::string> as_user(std::vector<std::string> argv) const {
        if (getuid() != 0) return argv;
        std::vector<std::string> wrapped{"/usr/bin/setpriv", "--reuid=" + std::to_string(uid_),
                                         "--regid=" + std::to_string(gid_), "--clear-groups", "--"};
        wrapped.insert(wrapped.end(), argv.begin(), argv.end());
        return wrapped;
    }

    std::vector<std::pair<std::string, std::string>> environment(
        std::vector<std::pair<std::string, std::string>> extra) const {
        extra.push_back({"XDG_RUNTIME_DIR", runtime_.string()});
        if (getuid() == 0) {
            extra.push_back({"HOME", dir_.path().string()});
            extra.push_back({"USER", kTestUser});
        }
        return extra;
    }

    std::string socket_name() const {
        std::error_code ec;
        for (const auto& entry : std::filesystem::directory_iterator(runtime_, ec)) {
            const std::string name = entry.path().filename();
            if (name.rfind("wayland-", 0) == 0 && name.find(".lock") == std::string::npos)
                return name;
        }
        return {};
    }

    TempDir dir_;
    std::filesystem::path runtime_;
    uid_t uid_ = 0;
    gid_t gid_ = 0;
    std::unique_ptr<ChildProcess> sway_;
    std::string display_;
};

}  // namespace kelmtor::test
