#pragma once

// An X server of the test's own (Xvfb) whose monitors the test lays out as
// `xrandr --setmonitor` does, without touching the shared test display. The
// server does not reset when its last client leaves, so the layout stays.

#include <X11/Xlib.h>
#include <X11/extensions/Xrandr.h>
#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <memory>
#include <string>
#include <thread>
#include <utility>

#include "platform/desktop_screen.h"
#include "support/child_process.h"
#include "support/temp_dir.h"

namespace kelmtor::test {

class PrivateDisplay {
  public:
    PrivateDisplay(int width, int height) {
        const auto number_file = dir_ / "display";
        const int fd = ::open(number_file.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        if (fd < 0) return;
        server_ = std::make_unique<ChildProcess>(
            std::vector<std::string>{"/usr/bin/Xvfb", "-displayfd", std::to_string(fd), "-screen",
                                     "0",
                                     std::to_string(width) + "x" + std::to_string(height) + "x24",
                                     "-nolisten", "tcp", "-noreset"},
            ChildProcess::Options{
                .output = dir_ / "xvfb.log", .with_errors = true, .cwd = {}, .env = {}});
        ::close(fd);
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (std::chrono::steady_clock::now() < end && server_->running()) {
            const std::string text = read_text(number_file);
            if (!text.empty() && text.back() == '\n') {
                name_ = ':';
                name_.append(text, 0, text.size() - 1);
                dpy_ = XOpenDisplay(name_.c_str());
                if (dpy_) return;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
    }
    ~PrivateDisplay() {
        if (dpy_) XCloseDisplay(dpy_);
        if (server_ && server_->running()) {
            // Terminated, not killed: the server removes its socket and lock file.
            server_->signal(SIGTERM);
            server_->wait_exit(10);
        }
    }
    PrivateDisplay(const PrivateDisplay&) = delete;
    PrivateDisplay& operator=(const PrivateDisplay&) = delete;

    bool ok() const { return dpy_ != nullptr; }
    const std::string& name() const { return name_; }
    Display* dpy() const { return dpy_; }
    std::string log() const { return read_text(dir_ / "xvfb.log"); }

    // Adds or replaces a monitor. `takes_output`: it takes the server's one
    // output over, whose automatic monitor (the whole screen) then goes away.
    bool set_monitor(const std::string& name, const ScreenRect& area, bool primary,
                     bool takes_output) {
        const Window root = DefaultRootWindow(dpy_);
        XRRScreenResources* resources = XRRGetScreenResources(dpy_, root);
        if (!resources) return false;
        XRRMonitorInfo* m = XRRAllocateMonitor(dpy_, takes_output ? 1 : 0);
        m->name = XInternAtom(dpy_, name.c_str(), False);
        m->primary = primary;
        m->x = area.x;
        m->y = area.y;
        m->width = area.width;
        m->height = area.height;
        m->mwidth = area.width / 4;  // about 100 dots per inch
        m->mheight = area.height / 4;
        if (takes_output && resources->noutput > 0) m->outputs[0] = resources->outputs[0];
        XRRSetMonitor(dpy_, root, m);
        XSync(dpy_, False);
        XRRFreeMonitors(m);
        XRRFreeScreenResources(resources);
        return true;
    }
    void delete_monitor(const std::string& name) {
        XRRDeleteMonitor(dpy_, DefaultRootWindow(dpy_), XInternAtom(dpy_, name.c_str(), False));
        XSync(dpy_, False);
    }

    // Where the pointer is on the screen.
    std::pair<int, int> pointer() const {
        Window root, child;
        int rx = 0, ry = 0, wx, wy;
        unsigned mask;
        XQueryPointer(dpy_, DefaultRootWindow(dpy_), &root, &child, &rx, &ry, &wx, &wy, &mask);
        return {rx, ry};
    }
    // Where the pointer is once it has reached `expected`, or after two
    // seconds: a program moves it on a connection of its own, which the
    // server may read after this one.
    std::pair<int, int> pointer_once_at(std::pair<int, int> expected) const {
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(2);
        while (pointer() != expected && std::chrono::steady_clock::now() < end)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        return pointer();
    }

  private:
    TempDir dir_;
    std::unique_ptr<ChildProcess> server_;
    std::string name_;
    Display* dpy_ = nullptr;
};

}  // namespace kelmtor::test
