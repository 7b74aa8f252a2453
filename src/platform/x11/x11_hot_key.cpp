/*
 * Grabs a key combination on the root window and calls a callback from a background thread when it
 * is pressed. `start` does the setup on the caller's thread and hands the connection to `run`,
 * which waits on both the X socket and a pipe. `stop` writes to that pipe, joins the thread and
 * only then touches the connection again, so one thread at a time uses it.
 */
#include "platform/x11/x11_hot_key.h"

#include <X11/XKBlib.h>
#include <X11/Xlib.h>
#include <X11/keysym.h>
#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <mutex>

namespace kelmtor {
namespace {

// Xlib reports errors through one process-wide handler; the grab installs this
// one for the moment it checks its own request.
std::mutex g_error_mutex;
bool g_access_denied = false;

// Returning lets the program go on, where Xlib's default handler would exit the process.
int record_error(Display*, XErrorEvent* event) {
    if (event->error_code == BadAccess) g_access_denied = true;
    return 0;
}

// A grab matches the exact modifier state, so each lock combination needs its own.
constexpr unsigned kLockVariants[] = {0, LockMask, Mod2Mask, LockMask | Mod2Mask};

}  // namespace

X11HotKey::~X11HotKey() {
    stop();
}

HotKeyStatus X11HotKey::start(const std::string& display_name, std::function<void()> on_press) {
    stop();
    Display* dpy = XOpenDisplay(display_name.empty() ? nullptr : display_name.c_str());
    if (!dpy) return HotKeyStatus::failed;
    keycode_ = XKeysymToKeycode(dpy, XK_h);
    if (keycode_ == 0) {
        XCloseDisplay(dpy);
        return HotKeyStatus::failed;
    }
    const Window root = DefaultRootWindow(dpy);
    bool denied = false;
    {
        std::lock_guard lock(g_error_mutex);
        XSync(dpy, False);
        g_access_denied = false;
        auto previous = XSetErrorHandler(record_error);
        for (unsigned variant : kLockVariants) {
            XGrabKey(dpy, static_cast<int>(keycode_), Mod1Mask | variant, root, True, GrabModeAsync,
                     GrabModeAsync);
        }
        // XGrabKey gets no reply; this round trip brings in any BadAccess before the old handler
        // returns.
        XSync(dpy, False);
        denied = g_access_denied;
        XSetErrorHandler(previous);
    }
    if (denied) {
        XCloseDisplay(dpy);  // releases any variant that was granted
        return HotKeyStatus::taken;
    }
    Bool supported = False;
    // Otherwise repeats arrive as release and press pairs, and each release would clear the latch
    // in `run`.
    XkbSetDetectableAutoRepeat(dpy, True, &supported);
    XSelectInput(dpy, root, KeyPressMask | KeyReleaseMask);
    if (pipe(wake_) != 0) {
        XCloseDisplay(dpy);
        return HotKeyStatus::failed;
    }
    display_ = dpy;
    on_press_ = std::move(on_press);
    thread_ = std::thread([this] { run(); });
    return HotKeyStatus::registered;
}

// Does nothing when already stopped. The callback must not call it, as a thread cannot join
// itself.
void X11HotKey::stop() {
    if (thread_.joinable()) {
        const char byte = 1;
        [[maybe_unused]] const ssize_t n = write(wake_[1], &byte, 1);
        thread_.join();
    }
    if (display_) {
        Display* dpy = static_cast<Display*>(display_);
        for (unsigned variant : kLockVariants) {
            XUngrabKey(dpy, static_cast<int>(keycode_), Mod1Mask | variant, DefaultRootWindow(dpy));
        }
        XCloseDisplay(dpy);
        display_ = nullptr;
    }
    for (int& fd : wake_) {
        if (fd >= 0) close(fd);
        fd = -1;
    }
}

void X11HotKey::run() {
    Display* dpy = static_cast<Display*>(display_);
    bool latched = false;
    pollfd fds[2] = {{ConnectionNumber(dpy), POLLIN, 0}, {wake_[0], POLLIN, 0}};
    for (;;) {
        // Xlib may already have queued events that `poll` cannot see on the socket, so the queue
        // is emptied first.
        while (XPending(dpy) > 0) {
            XEvent event;
            XNextEvent(dpy, &event);
            if (event.type == KeyPress && event.xkey.keycode == keycode_) {
                if (!latched) {
                    // Press, press, press, release gives one call.
                    latched = true;
                    // An exception leaving the thread would terminate the program.
                    try {
                        if (on_press_) on_press_();
                    } catch (...) {
                    }
                }
            } else if (event.type == KeyRelease && event.xkey.keycode == keycode_) {
                latched = false;
            }
        }
        if (poll(fds, 2, -1) < 0) continue;
        if (fds[1].revents & POLLIN) return;
    }
}

}  // namespace kelmtor
