// A small Wayland client for the input tests: one fullscreen window that
// prints, a line each, the pointer and keyboard events it receives:
//   ready WIDTH HEIGHT          the window is shown at that size
//   pointer enter X Y | motion X Y | button CODE 1|0 | axis AXIS VALUE
//   discrete AXIS STEPS | frame | pointer leave
//   keyboard enter KEY... | key CODE 1|0 | modifiers DEPRESSED LATCHED LOCKED GROUP
//   keyboard leave | closed (asked to close: it ends)
// It runs until it is killed, asked to close or its compositor goes.

#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>
#include <wayland-client.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string_view>

#include "xdg-shell-client-protocol.h"

namespace {

// Opens one fullscreen white window and prints the input the compositor sends to it, until the
// window is asked to close or the connection ends. main binds the globals in one roundtrip, then
// commits the surface without a buffer, which makes the compositor send a size. toplevel_configure
// stores that size and surface_configure draws it and prints the ready line. From then on the work
// happens in listener callbacks, run by wl_display_dispatch on the single thread. They share one
// Recorder through their data pointer, so it must live as long as the loop.
struct Recorder {
    wl_display* display = nullptr;
    wl_compositor* compositor = nullptr;
    wl_shm* shm = nullptr;
    xdg_wm_base* wm_base = nullptr;
    wl_seat* seat = nullptr;
    wl_pointer* pointer = nullptr;
    wl_keyboard* keyboard = nullptr;
    wl_surface* surface = nullptr;
    xdg_surface* xdg = nullptr;
    xdg_toplevel* toplevel = nullptr;
    wl_buffer* buffer = nullptr;
    // The size last asked for by the compositor. shown_width and shown_height hold the size last
    // drawn, and surface_configure compares the two pairs to decide whether to draw.
    int width = 0, height = 0;
    int shown_width = 0, shown_height = 0;
};

template <typename... Args>
void say(const char* format, Args... args) {
    std::printf(format, args...);
    std::putchar('\n');
    // Output to a pipe or file is block-buffered, so without the flush a reader would get lines
    // late, and a kill would lose the pending ones.
    std::fflush(stdout);
}

// wl_fixed_t is a 24.8 fixed-point number: a raw value of 384 is 1.5.
double number(wl_fixed_t value) {
    return wl_fixed_to_double(value);
}

wl_buffer* white_buffer(wl_shm* shm, int width, int height) {
    // Four bytes per pixel: 640x480 gives a stride of 2560 and a size of 1228800 bytes.
    const int stride = width * 4, size = stride * height;
    const int fd = memfd_create("recorder", MFD_CLOEXEC);
    // A new memfd is empty. It has to be grown before the mapping is written to, or the memset
    // would fault.
    if (fd < 0 || ftruncate(fd, size) != 0) return nullptr;
    void* pixels = mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
    if (pixels == MAP_FAILED) return nullptr;
    // All bytes 0xff is white; XRGB8888 ignores the top byte of a pixel.
    std::memset(pixels, 0xff, size);
    // The pixels live in the memfd, so they remain after the mapping goes.
    munmap(pixels, size);
    wl_shm_pool* pool = wl_shm_create_pool(shm, fd, size);
    wl_buffer* buffer =
        wl_shm_pool_create_buffer(pool, 0, width, height, stride, WL_SHM_FORMAT_XRGB8888);
    // The buffer keeps the pool's memory alive, so the pool object can go at once. libwayland
    // duplicated the descriptor when it queued the request, so ours can be closed too.
    wl_shm_pool_destroy(pool);
    close(fd);
    return buffer;
}

// ---- pointer ----
void pointer_enter(void*, wl_pointer*, uint32_t, wl_surface*, wl_fixed_t x, wl_fixed_t y) {
    say("pointer enter %g %g", number(x), number(y));
}
void pointer_leave(void*, wl_pointer*, uint32_t, wl_surface*) {
    say("pointer leave");
}
void pointer_motion(void*, wl_pointer*, uint32_t, wl_fixed_t x, wl_fixed_t y) {
    say("motion %g %g", number(x), number(y));
}
void pointer_button(void*, wl_pointer*, uint32_t, uint32_t, uint32_t button, uint32_t state) {
    // button is an evdev code: the left button prints as 272.
    say("button %u %d", button, state == WL_POINTER_BUTTON_STATE_PRESSED ? 1 : 0);
}
void pointer_axis(void*, wl_pointer*, uint32_t, uint32_t axis, wl_fixed_t value) {
    // Axis 0 is vertical and 1 is horizontal.
    say("axis %u %g", axis, number(value));
}
void pointer_frame(void*, wl_pointer*) {
    say("frame");
}
// libwayland aborts when an event arrives for a null listener entry, so events that are not
// printed still get an empty handler.
void pointer_axis_source(void*, wl_pointer*, uint32_t) {}
void pointer_axis_stop(void*, wl_pointer*, uint32_t, uint32_t) {}
void pointer_axis_discrete(void*, wl_pointer*, uint32_t axis, int32_t steps) {
    say("discrete %u %d", axis, steps);
}
// Sent from seat version 8 on, in place of the discrete event. The seat is bound at 5 at most, so
// wheel steps arrive through pointer_axis_discrete.
void pointer_axis_value120(void*, wl_pointer*, uint32_t, int32_t) {}
// Entries are matched by position, in the protocol's event order.
const wl_pointer_listener kPointer{pointer_enter,        pointer_leave,        pointer_motion,
                                   pointer_button,       pointer_axis,         pointer_frame,
                                   pointer_axis_source,  pointer_axis_stop,    pointer_axis_discrete,
                                   pointer_axis_value120};

// ---- keyboard ----
void keyboard_keymap(void*, wl_keyboard*, uint32_t, int fd, uint32_t) {
    // The received descriptor belongs to the client, so leaving it open would leak one with every
    // keymap.
    close(fd);
}
void keyboard_enter(void*, wl_keyboard*, uint32_t, wl_surface*, wl_array* keys) {
    std::printf("keyboard enter");
    const auto* key = static_cast<const uint32_t*>(keys->data);
    // keys->size is in bytes, hence the division. With no key held, the line is just "keyboard
    // enter".
    for (size_t i = 0; i < keys->size / sizeof(uint32_t); ++i) std::printf(" %u", key[i]);
    say("");
}
void keyboard_leave(void*, wl_keyboard*, uint32_t, wl_surface*) {
    say("keyboard leave");
}
void keyboard_key(void*, wl_keyboard*, uint32_t, uint32_t, uint32_t key, uint32_t state) {
    // The key is an evdev code, without the offset of 8 that XKB keycodes have.
    say("key %u %d", key, state == WL_KEYBOARD_KEY_STATE_PRESSED ? 1 : 0);
}
void keyboard_modifiers(void*, wl_keyboard*, uint32_t, uint32_t depressed, uint32_t latched,
                        uint32_t locked, uint32_t group) {
    say("modifiers %u %u %u %u", depressed, latched, locked, group);
}
void keyboard_repeat(void*, wl_keyboard*, int32_t, int32_t) {}
const wl_keyboard_listener kKeyboard{keyboard_keymap, keyboard_enter,     keyboard_leave,
                                     keyboard_key,    keyboard_modifiers, keyboard_repeat};

// ---- seat: devices come and go with the compositor's input devices ----
void seat_capabilities(void* data, wl_seat* seat, uint32_t caps) {
    auto* r = static_cast<Recorder*>(data);
    // caps is the full current set, not a change, so it is compared with the objects already held.
    // A repeated event with the same set does nothing.
    if ((caps & WL_SEAT_CAPABILITY_POINTER) && !r->pointer) {
        r->pointer = wl_seat_get_pointer(seat);
        wl_pointer_add_listener(r->pointer, &kPointer, r);
        say("seat pointer");
    } else if (!(caps & WL_SEAT_CAPABILITY_POINTER) && r->pointer) {
        wl_pointer_release(r->pointer);
        // Clearing the field lets a pointer that comes back later get a new object and listener.
        r->pointer = nullptr;
        say("seat no pointer");
    }
    if ((caps & WL_SEAT_CAPABILITY_KEYBOARD) && !r->keyboard) {
        r->keyboard = wl_seat_get_keyboard(seat);
        wl_keyboard_add_listener(r->keyboard, &kKeyboard, r);
        say("seat keyboard");
    } else if (!(caps & WL_SEAT_CAPABILITY_KEYBOARD) && r->keyboard) {
        wl_keyboard_release(r->keyboard);
        r->keyboard = nullptr;
        say("seat no keyboard");
    }
}
void seat_name(void*, wl_seat*, const char*) {}
const wl_seat_listener kSeat{seat_capabilities, seat_name};

// ---- the window ----
void wm_ping(void*, xdg_wm_base* base, uint32_t serial) {
    // A client that leaves pings unanswered may be treated as hung.
    xdg_wm_base_pong(base, serial);
}
const xdg_wm_base_listener kWmBase{wm_ping};

void toplevel_configure(void* data, xdg_toplevel*, int32_t width, int32_t height, wl_array*) {
    auto* r = static_cast<Recorder*>(data);
    // Zero means the client may choose, so the earlier size stays. Nothing is drawn yet: the
    // xdg_surface configure that follows ends the sequence.
    if (width > 0 && height > 0) {
        r->width = width;
        r->height = height;
    }
}
void toplevel_close(void*, xdg_toplevel*) {
    say("closed");
    std::exit(0);
}
// This event and the capabilities one belong to later versions of xdg_wm_base than the version 1
// bound in global.
void toplevel_bounds(void*, xdg_toplevel*, int32_t, int32_t) {}
void toplevel_capabilities(void*, xdg_toplevel*, wl_array*) {}
const xdg_toplevel_listener kToplevel{toplevel_configure, toplevel_close, toplevel_bounds,
                                      toplevel_capabilities};

void surface_configure(void* data, xdg_surface* xdg, uint32_t serial) {
    auto* r = static_cast<Recorder*>(data);
    xdg_surface_ack_configure(xdg, serial);
    // Still no size from the compositor, so a fixed one is used.
    if (r->width <= 0 || r->height <= 0) {
        r->width = 640;
        r->height = 480;
    }
    if (r->width == r->shown_width && r->height == r->shown_height) {
        // The acknowledged state takes effect with a commit, so one is needed even when the
        // picture stays the same.
        wl_surface_commit(r->surface);
        return;
    }
    if (r->buffer) wl_buffer_destroy(r->buffer);
    r->buffer = white_buffer(r->shm, r->width, r->height);
    wl_surface_attach(r->surface, r->buffer, 0, 0);
    wl_surface_damage(r->surface, 0, 0, r->width, r->height);
    wl_surface_commit(r->surface);
    r->shown_width = r->width;
    r->shown_height = r->height;
    // Printed again whenever the size changes, so a reader should take the latest ready line.
    say("ready %d %d", r->width, r->height);
}
const xdg_surface_listener kXdgSurface{surface_configure};

void global(void* data, wl_registry* registry, uint32_t name, const char* interface,
            uint32_t version) {
    auto* r = static_cast<Recorder*>(data);
    // A string_view makes the comparisons below compare text instead of pointers.
    const std::string_view which(interface);
    if (which == wl_compositor_interface.name) {
        r->compositor =
            static_cast<wl_compositor*>(wl_registry_bind(registry, name, &wl_compositor_interface, 4));
    } else if (which == wl_shm_interface.name) {
        r->shm = static_cast<wl_shm*>(wl_registry_bind(registry, name, &wl_shm_interface, 1));
    } else if (which == xdg_wm_base_interface.name) {
        r->wm_base =
            static_cast<xdg_wm_base*>(wl_registry_bind(registry, name, &xdg_wm_base_interface, 1));
        xdg_wm_base_add_listener(r->wm_base, &kWmBase, r);
    } else if (which == wl_seat_interface.name && !r->seat) {
        // The first seat is used and later ones are ignored. Asking for more than the compositor
        // offers is a protocol error, hence the lower of the two versions: an offer of 8 binds 5,
        // an offer of 4 binds 4 and brings no frame or discrete events.
        r->seat = static_cast<wl_seat*>(
            wl_registry_bind(registry, name, &wl_seat_interface, version < 5 ? version : 5));
        wl_seat_add_listener(r->seat, &kSeat, r);
    }
}
void global_remove(void*, wl_registry*, uint32_t) {}
const wl_registry_listener kRegistry{global, global_remove};

}  // namespace

int main() {
    Recorder r;
    // With a null name, libwayland takes the display from the environment.
    r.display = wl_display_connect(nullptr);
    if (!r.display) {
        std::fprintf(stderr, "recorder: no Wayland display\n");
        return 1;
    }
    wl_registry* registry = wl_display_get_registry(r.display);
    wl_registry_add_listener(registry, &kRegistry, &r);
    // Waits until the compositor has announced its globals, so the handlers have filled in the
    // fields checked next.
    wl_display_roundtrip(r.display);
    if (!r.compositor || !r.shm || !r.wm_base || !r.seat) {
        std::fprintf(stderr, "recorder: the compositor lacks a global it needs\n");
        return 1;
    }
    r.surface = wl_compositor_create_surface(r.compositor);
    r.xdg = xdg_wm_base_get_xdg_surface(r.wm_base, r.surface);
    xdg_surface_add_listener(r.xdg, &kXdgSurface, &r);
    r.toplevel = xdg_surface_get_toplevel(r.xdg);
    xdg_toplevel_add_listener(r.toplevel, &kToplevel, &r);
    xdg_toplevel_set_app_id(r.toplevel, "kelmtor-recorder");
    xdg_toplevel_set_title(r.toplevel, "Input recorder");
    // A null output leaves the choice of screen to the compositor.
    xdg_toplevel_set_fullscreen(r.toplevel, nullptr);
    // This first commit must carry no buffer: attaching one before the first configure is
    // acknowledged is a protocol error.
    wl_surface_commit(r.surface);
    // Sends queued requests, waits for events and runs their handlers. It returns -1 once the
    // connection is lost, which counts as a normal end with exit code 0.
    while (wl_display_dispatch(r.display) >= 0) {
    }
    return 0;
}
