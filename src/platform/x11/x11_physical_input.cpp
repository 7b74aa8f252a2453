/*
 * Counts input events from non-injecting devices, keeping pointer and keyboard totals apart.
 * `open` sets up the connection, event selection and device list, then starts the thread that runs
 * `run`. From then on that thread alone uses the connection and the device set, so neither needs a
 * lock; `counts` reads only the atomics. The destructor wakes and joins the thread before it
 * closes the connection.
 */
#include "platform/x11/x11_physical_input.h"

#include <X11/Xlib.h>
#include <X11/extensions/XInput2.h>
#include <poll.h>
#include <unistd.h>

namespace kelmtor {
namespace {

Display* as_display(void* p) {
    return static_cast<Display*>(p);
}

void select_events(Display* dpy) {
    const Window root = DefaultRootWindow(dpy);
    // Raw events once each, through the master devices (each names the real
    // device it came from); the device hierarchy's changes from all devices.
    unsigned char raw[XIMaskLen(XI_LASTEVENT)] = {};
    XISetMask(raw, XI_RawKeyPress);
    XISetMask(raw, XI_RawButtonPress);
    XISetMask(raw, XI_RawMotion);
    XISetMask(raw, XI_RawTouchBegin);
    unsigned char hierarchy[XIMaskLen(XI_LASTEVENT)] = {};
    XISetMask(hierarchy, XI_HierarchyChanged);
    XIEventMask masks[2] = {{XIAllMasterDevices, sizeof(raw), raw},
                            {XIAllDevices, sizeof(hierarchy), hierarchy}};
    XISelectEvents(dpy, root, masks, 2);
}

}  // namespace

std::unique_ptr<X11PhysicalInput> X11PhysicalInput::open(const char* display_name,
                                                         std::string* why) {
    const auto fail = [&](const std::string& reason) -> std::unique_ptr<X11PhysicalInput> {
        if (why) *why = reason;
        return nullptr;
    };
    Display* dpy = XOpenDisplay(display_name);
    if (!dpy) return fail("the X display does not answer");
    int opcode = 0, event = 0, error = 0, major = 2, minor = 2;
    // The version variables go in as the 2.2 wanted and come back as what the server offers: 2.1
    // is refused, 2.2 passes.
    if (!XQueryExtension(dpy, "XInputExtension", &opcode, &event, &error) ||
        XIQueryVersion(dpy, &major, &minor) != Success || major < 2 || (major == 2 && minor < 2)) {
        XCloseDisplay(dpy);
        return fail("the X server has no XInput 2.2");
    }
    std::unique_ptr<X11PhysicalInput> source(new X11PhysicalInput());
    // `display_` is still null here, so on failure the connection is closed by hand and the
    // destructor does not close it again.
    if (pipe(source->wake_) != 0) {
        XCloseDisplay(dpy);
        return fail("no pipe for the input thread");
    }
    source->display_ = dpy;
    source->opcode_ = opcode;
    // Selecting before listing leaves no gap: a device plugged in between the two raises a
    // hierarchy event, and the thread reads the list again.
    select_events(dpy);
    source->read_devices();
    XSync(dpy, False);
    // The raw pointer stays valid when the `unique_ptr` is moved, as the object itself stays put
    // on the heap.
    source->thread_ = std::thread([s = source.get()] { s->run(); });
    return source;
}

X11PhysicalInput::~X11PhysicalInput() {
    if (thread_.joinable()) {
        const char byte = 1;
        [[maybe_unused]] const ssize_t n = write(wake_[1], &byte, 1);
        thread_.join();
    }
    if (display_) XCloseDisplay(as_display(display_));
    for (int fd : wake_) {
        if (fd >= 0) close(fd);
    }
}

PhysicalInputCounts X11PhysicalInput::counts() const {
    // Two separate loads, so an event may be counted between them.
    return {pointer_.load(), keyboard_.load()};
}

void X11PhysicalInput::read_devices() {
    real_devices_.clear();
    int count = 0;
    XIDeviceInfo* devices = XIQueryDevice(as_display(display_), XIAllDevices, &count);
    for (int i = 0; i < count; ++i) {
        const XIDeviceInfo& d = devices[i];
        const bool slave =
            d.use == XISlavePointer || d.use == XISlaveKeyboard || d.use == XIFloatingSlave;
        if (slave && !is_injecting_device(d.name ? d.name : "")) real_devices_.insert(d.deviceid);
    }
    if (devices) XIFreeDeviceInfo(devices);
}

void X11PhysicalInput::run() {
    Display* dpy = as_display(display_);
    pollfd fds[2] = {{ConnectionNumber(dpy), POLLIN, 0}, {wake_[0], POLLIN, 0}};
    for (;;) {
        // Empty Xlib's queue before sleeping: events it has already read no longer make the socket
        // readable, and `poll` would leave them waiting.
        while (XPending(dpy) > 0) {
            XEvent event;
            XNextEvent(dpy, &event);
            XGenericEventCookie* cookie = &event.xcookie;
            if (cookie->type != GenericEvent || cookie->extension != opcode_) continue;
            if (!XGetEventData(dpy, cookie)) continue;
            if (cookie->evtype == XI_HierarchyChanged) {
                read_devices();  // a mouse or keyboard plugged in or out
            } else {
                const auto* raw = static_cast<const XIRawEvent*>(cookie->data);
                if (real_devices_.count(raw->sourceid) != 0) {
                    if (cookie->evtype == XI_RawKeyPress) {
                        ++keyboard_;
                    } else {
                        // Buttons, touches and motion all land here, one per event whatever the
                        // distance moved.
                        ++pointer_;
                    }
                }
            }
            XFreeEventData(dpy, cookie);
        }
        if (poll(fds, 2, -1) < 0) continue;
        // The byte is left unread, since the thread ends here.
        if (fds[1].revents & POLLIN) return;
        if (fds[0].revents & (POLLERR | POLLHUP)) return;  // the server went away
    }
}

}  // namespace kelmtor
