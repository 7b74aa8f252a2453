#pragma once

// A user account of the test's own, made with useradd and removed with the
// object, for what a user who is not root meets (CI runs as root). Only root
// can make one: `ok()` is false otherwise, and the test skips.

#include <grp.h>
#include <pwd.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <random>
#include <string>
#include <thread>

#include "support/temp_dir.h"

namespace kelmtor::test {

class OrdinaryUser {
  public:
    OrdinaryUser() {
        if (geteuid() != 0) return;
        std::random_device rd;
        name_ = "kt" + std::to_string(rd() % 100000000u);
        home_ = dir_ / "home";
        // Tests run side by side, and useradd gives up while another holds
        // the password file's lock: a few tries.
        const std::string command = "useradd --home-dir " + home_.string() +
                                    " --create-home --user-group --shell /bin/sh " + name_ +
                                    " >/dev/null 2>&1";
        for (int attempt = 0; attempt < 50; ++attempt) {
            if (std::system(command.c_str()) == 0) break;
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
        if (const passwd* entry = getpwnam(name_.c_str())) {
            uid_ = entry->pw_uid;
            gid_ = entry->pw_gid;
            made_ = true;
            // The private runtime folder a login session gives its user.
            std::filesystem::create_directories(runtime_dir());
            [[maybe_unused]] const int owned = chown(runtime_dir().c_str(), uid_, gid_);
            std::filesystem::permissions(runtime_dir(), std::filesystem::perms::owner_all);
        }
    }
    ~OrdinaryUser() {
        if (!made_) return;
        // What a program made in the temporary folder for want of a runtime folder.
        std::error_code ec;
        std::filesystem::remove_all(
            std::filesystem::temp_directory_path(ec) / ("kelmtor-" + std::to_string(uid_)), ec);
        const std::string command = "userdel --force " + name_ + " >/dev/null 2>&1";
        for (int attempt = 0; attempt < 50; ++attempt) {
            if (std::system(command.c_str()) == 0) break;
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
    }
    OrdinaryUser(const OrdinaryUser&) = delete;
    OrdinaryUser& operator=(const OrdinaryUser&) = delete;

    bool ok() const { return made_; }
    const std::string& name() const { return name_; }
    uid_t uid() const { return uid_; }
    gid_t gid() const { return gid_; }
    const std::filesystem::path& home() const { return home_; }
    // $XDG_RUNTIME_DIR of the user's session: a folder of its own, mode 0700.
    std::filesystem::path runtime_dir() const { return dir_ / "run"; }

    // Becomes this user in the calling process, with the user's HOME, USER
    // and XDG_RUNTIME_DIR: for a child just forked.
    bool become() const {
        setenv("HOME", home_.c_str(), 1);
        setenv("USER", name_.c_str(), 1);
        setenv("LOGNAME", name_.c_str(), 1);
        setenv("XDG_RUNTIME_DIR", runtime_dir().c_str(), 1);
        return setgroups(0, nullptr) == 0 && setgid(gid_) == 0 && setuid(uid_) == 0;
    }
    // Gives a file or folder, and all in it, to this user.
    void give(const std::filesystem::path& path) const {
        [[maybe_unused]] const int a = chown(path.c_str(), uid_, gid_);
        std::error_code ec;
        if (!std::filesystem::is_directory(path, ec)) return;
        for (auto it = std::filesystem::recursive_directory_iterator(path, ec);
             !ec && it != std::filesystem::recursive_directory_iterator(); it.increment(ec)) {
            [[maybe_unused]] const int b = lchown(it->path().c_str(), uid_, gid_);
        }
    }
    // Runs `body` as this user in a child process and gives its result (an
    // exit status from 0 to 255; 255 also when the child could not start).
    int run(const std::function<int()>& body) const {
        const pid_t child = fork();
        if (child == 0) {
            if (!become()) _exit(255);
            _exit(body());
        }
        int status = 0;
        if (child < 0 || waitpid(child, &status, 0) != child) return 255;
        return WIFEXITED(status) ? WEXITSTATUS(status) : 255;
    }

  private:
    TempDir dir_;
    std::string name_;
    std::filesystem::path home_;
    uid_t uid_ = 0;
    gid_t gid_ = 0;
    bool made_ = false;
};

}  // namespace kelmtor::test
