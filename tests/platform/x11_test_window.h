#pragma once

// A window of the test's own, on a connection of its own, that records what it
// receives: the outside observer of what the X11 backend does.

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <chrono>
#include <cstdio>
#include <functional>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace kelmtor::test {

class X11Observer {
  public:
    // The test display, or another one by name.
    explicit X11Observer(const char* display = nullptr) : dpy_(XOpenDisplay(display)) {
        // Windows of other clients come and go while they are looked at; a
        // window gone between the listing and the look is no error of the test.
        XSetErrorHandler([](Display*, XErrorEvent* e) {
            if (e->error_code != BadWindow && e->error_code != BadDrawable)
                std::fprintf(stderr, "X error %d (request %d)\n", e->error_code, e->request_code);
            return 0;
        });
    }
    ~X11Observer() {
        if (dpy_) XCloseDisplay(dpy_);
    }
    X11Observer(const X11Observer&) = delete;
    X11Observer& operator=(const X11Observer&) = delete;

    Display* dpy() const { return dpy_; }
    Window root() const { return DefaultRootWindow(dpy_); }

    // Waits (up to two seconds) until `done` holds, reading events meanwhile.
    bool wait_until(const std::function<bool()>& done, int milliseconds = 2000) {
        const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
        while (std::chrono::steady_clock::now() < end) {
            pump();
            if (done()) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        pump();
        return done();
    }

    void pump() {
        XSync(dpy_, False);
        while (XPending(dpy_) > 0) {
            XEvent e;
            XNextEvent(dpy_, &e);
            events.push_back(e);
        }
    }

    std::vector<unsigned long> atoms(Window w, const char* property) {
        Atom actual;
        int format;
        unsigned long count, after;
        unsigned char* data = nullptr;
        std::vector<unsigned long> out;
        if (XGetWindowProperty(dpy_, w, XInternAtom(dpy_, property, False), 0, 1024, False,
                               AnyPropertyType, &actual, &format, &count, &after,
                               &data) == Success &&
            data && format == 32) {
            auto* v = reinterpret_cast<unsigned long*>(data);
            out.assign(v, v + count);
        }
        if (data) XFree(data);
        return out;
    }

    // Waits until the window manager's active window has stayed the same for
    // a while: it hands the focus to new windows on its own, sometimes late,
    // and a late hand-over would undo an activation that follows.
    void settle_active_window() {
        auto active = atoms(root(), "_NET_ACTIVE_WINDOW");
        auto since = std::chrono::steady_clock::now();
        const auto end = since + std::chrono::seconds(3);
        while (std::chrono::steady_clock::now() < end) {
            pump();
            const auto now = atoms(root(), "_NET_ACTIVE_WINDOW");
            if (now != active) {
                active = now;
                since = std::chrono::steady_clock::now();
            } else if (std::chrono::steady_clock::now() - since > std::chrono::milliseconds(300)) {
                return;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
    }

    // A window's title (_NET_WM_NAME, UTF-8).
    std::string title(Window w) {
        Atom type;
        int format;
        unsigned long count, after;
        unsigned char* data = nullptr;
        std::string out;
        if (XGetWindowProperty(dpy_, w, XInternAtom(dpy_, "_NET_WM_NAME", False), 0, 256, False,
                               AnyPropertyType, &type, &format, &count, &after, &data) == Success &&
            data)
            out.assign(reinterpret_cast<char*>(data), count);
        if (data) XFree(data);
        return out;
    }

    // The managed window of this title, once it is there (0: not within the time).
    Window find_titled(const std::string& wanted, int milliseconds) {
        Window found = 0;
        wait_until(
            [&] {
                for (auto w : atoms(root(), "_NET_CLIENT_LIST"))
                    if (title(w) == wanted) found = w;
                return found != 0;
            },
            milliseconds);
        return found;
    }

    // A top-level window of this title on a display without a window manager
    // (0: not within the time).
    Window find_unmanaged_titled(const std::string& wanted, int milliseconds) {
        Window found = 0;
        wait_until(
            [&] {
                Window root_return, parent;
                Window* children = nullptr;
                unsigned count = 0;
                if (XQueryTree(dpy_, root(), &root_return, &parent, &children, &count)) {
                    for (unsigned i = 0; i < count; ++i)
                        if (title(children[i]) == wanted) found = children[i];
                }
                if (children) XFree(children);
                return found != 0;
            },
            milliseconds);
        return found;
    }
    // Asks the window's program to close it (WM_DELETE_WINDOW), as a window
    // manager's close button would.
    void send_delete(Window w) {
        XEvent e{};
        e.xclient.type = ClientMessage;
        e.xclient.window = w;
        e.xclient.message_type = XInternAtom(dpy_, "WM_PROTOCOLS", False);
        e.xclient.format = 32;
        e.xclient.data.l[0] = static_cast<long>(XInternAtom(dpy_, "WM_DELETE_WINDOW", False));
        e.xclient.data.l[1] = CurrentTime;
        XSendEvent(dpy_, w, False, NoEventMask, &e);
        XSync(dpy_, False);
    }

    // Where the pointer is on the screen.
    std::pair<int, int> pointer() {
        Window root_return, child;
        int rx = 0, ry = 0, wx, wy;
        unsigned mask;
        XQueryPointer(dpy_, root(), &root_return, &child, &rx, &ry, &wx, &wy, &mask);
        return {rx, ry};
    }

    // The window manager's active window (0: none).
    Window active_window() {
        const auto a = atoms(root(), "_NET_ACTIVE_WINDOW");
        return a.empty() ? 0 : a[0];
    }
    // Asks the window manager to activate the window, as a task bar does.
    void activate(Window w) { send_to_window_manager(w, "_NET_ACTIVE_WINDOW", {2}); }
    // Asks the window manager to close the window, as its close button does.
    void request_close(Window w) { send_to_window_manager(w, "_NET_CLOSE_WINDOW", {0, 2}); }
    // The window's opacity as the program set it (none: fully opaque, never set).
    std::optional<double> opacity(Window w) {
        const auto v = atoms(w, "_NET_WM_WINDOW_OPACITY");
        if (v.empty()) return std::nullopt;
        return static_cast<double>(v[0] & 0xffffffffUL) / 0xffffffffUL;
    }

    bool has_state(Window w, const char* state) {
        const Atom a = XInternAtom(dpy_, state, False);
        for (auto s : atoms(w, "_NET_WM_STATE")) {
            if (s == a) return true;
        }
        return false;
    }

    std::vector<XEvent> events;

  private:
    void send_to_window_manager(Window w, const char* message, std::vector<long> data) {
        XEvent e{};
        e.xclient.type = ClientMessage;
        e.xclient.window = w;
        e.xclient.message_type = XInternAtom(dpy_, message, False);
        e.xclient.format = 32;
        for (std::size_t i = 0; i < data.size() && i < 5; ++i) e.xclient.data.l[i] = data[i];
        XSendEvent(dpy_, root(), False, SubstructureRedirectMask | SubstructureNotifyMask, &e);
        XSync(dpy_, False);
    }

    Display* dpy_;
};

// A mapped, titled top-level window that records its input.
class TestWindow {
  public:
    // `managed` false: a window the window manager leaves alone (no frame, no click handling).
    TestWindow(X11Observer& x, const std::string& title, int x0 = 100, int y0 = 100, int w = 400,
               int h = 300, bool managed = true)
        : x_(x) {
        Display* dpy = x.dpy();
        window_ = XCreateSimpleWindow(dpy, x.root(), x0, y0, static_cast<unsigned>(w),
                                      static_cast<unsigned>(h), 0, 0, 0xffffff);
        if (!managed) {
            XSetWindowAttributes attributes{};
            attributes.override_redirect = True;
            XChangeWindowAttributes(dpy, window_, CWOverrideRedirect, &attributes);
        }
        XSelectInput(dpy, window_,
                     KeyPressMask | KeyReleaseMask | ButtonPressMask | ButtonReleaseMask |
                         PointerMotionMask | StructureNotifyMask | ExposureMask | FocusChangeMask);
        Atom del = XInternAtom(dpy, "WM_DELETE_WINDOW", False);
        XSetWMProtocols(dpy, window_, &del, 1);
        XChangeProperty(dpy, window_, XInternAtom(dpy, "_NET_WM_NAME", False),
                        XInternAtom(dpy, "UTF8_STRING", False), 8, PropModeReplace,
                        reinterpret_cast<const unsigned char*>(title.data()),
                        static_cast<int>(title.size()));
        XSizeHints hints{};
        hints.flags = PPosition | USPosition;
        hints.x = x0;
        hints.y = y0;
        XSetWMNormalHints(dpy, window_, &hints);
        XMapWindow(dpy, window_);
        // Managed: wait until the window manager has framed it and knows its state.
        x.wait_until([&] {
            return viewable() && (!managed || (!x.atoms(window_, "WM_STATE").empty() &&
                                               !x.atoms(window_, "_NET_FRAME_EXTENTS").empty()));
        });
    }
    ~TestWindow() {
        XDestroyWindow(x_.dpy(), window_);
        XSync(x_.dpy(), False);
    }
    TestWindow(const TestWindow&) = delete;
    TestWindow& operator=(const TestWindow&) = delete;

    Window id() const { return window_; }

    bool viewable() {
        XWindowAttributes a{};
        return XGetWindowAttributes(x_.dpy(), window_, &a) && a.map_state == IsViewable;
    }

    // Events of one type received by this window.
    std::vector<XEvent> received(int type) const {
        std::vector<XEvent> out;
        for (const auto& e : x_.events) {
            if (e.type == type && e.xany.window == window_) out.push_back(e);
        }
        return out;
    }

    void fill(unsigned long pixel) {
        GC gc = XCreateGC(x_.dpy(), window_, 0, nullptr);
        XSetForeground(x_.dpy(), gc, pixel);
        XFillRectangle(x_.dpy(), window_, gc, 0, 0, 400, 300);
        XFreeGC(x_.dpy(), gc);
        XSync(x_.dpy(), False);
    }

    // Where the window's top-left corner is on the screen.
    std::pair<int, int> origin() {
        int x = 0, y = 0;
        Window child;
        XTranslateCoordinates(x_.dpy(), window_, x_.root(), 0, 0, &x, &y, &child);
        return {x, y};
    }

  private:
    X11Observer& x_;
    Window window_ = 0;
};

// Stands in for a compositing manager while it lives: owns the selection
// _NET_WM_CM_S<screen> that a running one owns.
class CompositorStandIn {
  public:
    explicit CompositorStandIn(X11Observer& x) : x_(x) {
        owner_ = XCreateSimpleWindow(x.dpy(), x.root(), -10, -10, 1, 1, 0, 0, 0);
        const std::string name = "_NET_WM_CM_S" + std::to_string(DefaultScreen(x.dpy()));
        XSetSelectionOwner(x.dpy(), XInternAtom(x.dpy(), name.c_str(), False), owner_, CurrentTime);
        XSync(x.dpy(), False);
    }
    // The owner's window goes, and the selection with it.
    ~CompositorStandIn() {
        XDestroyWindow(x_.dpy(), owner_);
        XSync(x_.dpy(), False);
    }
    CompositorStandIn(const CompositorStandIn&) = delete;
    CompositorStandIn& operator=(const CompositorStandIn&) = delete;

  private:
    X11Observer& x_;
    Window owner_ = 0;
};

}  // namespace kelmtor::test
