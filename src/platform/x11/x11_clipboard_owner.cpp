/*
 * Serves one PNG picture as the X11 clipboard from a background thread with its own display
 * connection. The caller's side stores the picture and a claim flag under mutex_ and then writes a
 * byte to a pipe; the thread wakes, takes ownership of the selection and answers requests until
 * another program takes over. The connection, window and pipe are created before the thread starts
 * and closed only after it has been joined.
 */
#include "platform/x11/x11_clipboard_owner.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <poll.h>
#include <unistd.h>

namespace kelmtor {

X11ClipboardOwner::~X11ClipboardOwner() {
    if (thread_.joinable()) {
        // Byte 0 tells run() to return, while offer_png writes 1 to ask for a claim. The thread
        // may be sleeping in poll without a timeout, so joining without this wake-up could block
        // forever.
        const char byte = 0;
        [[maybe_unused]] const ssize_t n = write(wake_[1], &byte, 1);
        thread_.join();
    }
    if (display_) XCloseDisplay(static_cast<Display*>(display_));
    for (int fd : wake_) {
        if (fd >= 0) close(fd);
    }
}

// Does its work once; later calls find the thread running and keep the first connection, whatever
// name they pass. The members are set before the thread starts because run() reads them without a
// lock.
bool X11ClipboardOwner::start(const std::string& display_name) {
    if (thread_.joinable()) return true;
    Display* dpy = XOpenDisplay(display_name.empty() ? nullptr : display_name.c_str());
    if (!dpy) return false;
    if (pipe(wake_) != 0) {
        XCloseDisplay(dpy);
        return false;
    }
    window_ = XCreateSimpleWindow(dpy, DefaultRootWindow(dpy), 0, 0, 1, 1, 0, 0, 0);
    display_ = dpy;
    thread_ = std::thread([this] { run(); });
    return true;
}

bool X11ClipboardOwner::offer_png(const std::string& display_name, std::vector<std::uint8_t> png) {
    if (png.empty() || !start(display_name)) return false;
    Display* dpy = static_cast<Display*>(display_);
    const long max_request =
        XExtendedMaxRequestSize(dpy) > 0 ? XExtendedMaxRequestSize(dpy) : XMaxRequestSize(dpy);
    // The picture must fit in a single property request. The limit counts units of four bytes, and
    // 64 units are kept back for the rest of the request: a limit of 65535 allows (65535 - 64) * 4
    // = 261884 bytes.
    if (static_cast<long>(png.size()) > (max_request - 64) * 4) return false;
    {
        std::lock_guard lock(mutex_);
        png_ = std::move(png);
        claim_ = true;
    }
    const char byte = 1;
    return write(wake_[1], &byte, 1) == 1;
}

void X11ClipboardOwner::run() {
    Display* dpy = static_cast<Display*>(display_);
    const Atom clipboard = XInternAtom(dpy, "CLIPBOARD", False);
    const Atom targets = XInternAtom(dpy, "TARGETS", False);
    const Atom png_type = XInternAtom(dpy, "image/png", False);
    pollfd fds[2] = {{ConnectionNumber(dpy), POLLIN, 0}, {wake_[0], POLLIN, 0}};
    for (;;) {
        // Events that Xlib has already read into its queue do not make the socket readable, so the
        // queue must be emptied before poll or a request could wait unanswered.
        while (XPending(dpy) > 0) {
            XEvent event;
            XNextEvent(dpy, &event);
            // Another program owns the clipboard now, so the picture is dropped.
            if (event.type == SelectionClear) {
                std::lock_guard lock(mutex_);
                png_.clear();
            } else if (event.type == SelectionRequest) {
                const XSelectionRequestEvent& req = event.xselectionrequest;
                XSelectionEvent reply{};
                reply.type = SelectionNotify;
                reply.display = req.display;
                reply.requestor = req.requestor;
                reply.selection = req.selection;
                reply.target = req.target;
                reply.time = req.time;
                // None in the reply means refused. It is replaced only after the data has been
                // stored, so an unknown target or an empty picture still gets an answer and the
                // requester does not wait in vain.
                reply.property = None;
                // Older clients may leave the property out; by convention the target's name serves
                // instead.
                const Atom property = req.property != None ? req.property : req.target;
                // Held until the reply is sent, so offer_png cannot swap the bytes while they are
                // being copied into the request.
                std::lock_guard lock(mutex_);
                if (!png_.empty() && req.target == targets) {
                    // The answer to TARGETS lists the formats on offer, which is how other
                    // programs find out that a PNG can be had.
                    const Atom offered[] = {targets, png_type};
                    XChangeProperty(dpy, req.requestor, property, XA_ATOM, 32, PropModeReplace,
                                    reinterpret_cast<const unsigned char*>(offered), 2);
                    reply.property = property;
                } else if (!png_.empty() && req.target == png_type) {
                    XChangeProperty(dpy, req.requestor, property, png_type, 8, PropModeReplace,
                                    png_.data(), static_cast<int>(png_.size()));
                    reply.property = property;
                }
                XSendEvent(dpy, req.requestor, False, 0, reinterpret_cast<XEvent*>(&reply));
                XFlush(dpy);
            }
        }
        // An interrupted wait is simply repeated.
        if (poll(fds, 2, -1) < 0) continue;
        if (fds[1].revents & POLLIN) {
            char byte = 0;
            if (read(wake_[0], &byte, 1) != 1 || byte == 0) return;
            bool claim = false;
            {
                std::lock_guard lock(mutex_);
                claim = claim_;
                claim_ = false;
            }
            if (claim) {
                XSetSelectionOwner(dpy, clipboard, window_, CurrentTime);
                XFlush(dpy);
            }
        }
    }
}

}  // namespace kelmtor
