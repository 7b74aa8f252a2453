// The connection to a wlroots compositor that the virtual pointer and the
// virtual keyboard go through, with the outputs it reports.

#include <poll.h>
#include <sys/mman.h>
#include <unistd.h>
#include <wayland-client.h>
#include <xkbcommon/xkbcommon.h>

#include <algorithm>
#include <chrono>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string_view>

#include "platform/wayland/wlr_virtual_calls.h"
#include "virtual-keyboard-unstable-v1-client-protocol.h"
#include "wlr-virtual-pointer-unstable-v1-client-protocol.h"
#include "xdg-output-unstable-v1-client-protocol.h"

namespace kelmtor {
namespace {

// One monitor, filled in piece by piece as its events arrive. Its address is the listeners' user
// data, so it must not move while its proxies live.
struct Output {
    wl_output* output = nullptr;
    zxdg_output_v1* xdg = nullptr;
    // From wl_output: the position and the current mode in device pixels, and the scale.
    int x = 0, y = 0, mode_width = 0, mode_height = 0, scale = 1;
    // From xdg_output: the position and size in the compositor's logical pixels.
    std::optional<std::pair<int, int>> logical_position, logical_size;

    // Prefers the logical rectangle, and otherwise divides the current mode by the scale:
    // 3840x2160 at scale 2 gives 1920x1080. Empty until one of the two sizes is known and
    // positive; the max keeps a scale of 0 from dividing by zero.
    std::optional<ScreenRect> area() const {
        if (logical_position && logical_size && logical_size->first > 0 &&
            logical_size->second > 0)
            return ScreenRect{logical_position->first, logical_position->second,
                              logical_size->first, logical_size->second};
        if (mode_width > 0 && mode_height > 0)
            return ScreenRect{x, y, mode_width / std::max(scale, 1),
                              mode_height / std::max(scale, 1)};
        return std::nullopt;
    }
};

// One client connection with its virtual pointer and, if asked for, its keyboard. connect() must
// have succeeded before any request is made. The request methods only put messages in libwayland's
// buffer; flush() or settle() sends them. Events are read inside flush(), outputs_area(), settle()
// and the roundtrips of connect(), and the static handlers below run there, on the caller's
// thread.
class WlrVirtualConnection final : public WlrVirtualCalls {
  public:
    ~WlrVirtualConnection() override {
        // The compositor drops what it has not read when a client hangs up:
        // the last events (the releases among them) must have arrived first.
        if (display_) settle(1.0);
        // Each pointer is checked because connect() can stop halfway and leave the rest null.
        // Devices and outputs go before the managers that made them, and the display last, since
        // every proxy belongs to it.
        if (keyboard_) zwp_virtual_keyboard_v1_destroy(keyboard_);
        if (pointer_) zwlr_virtual_pointer_v1_destroy(pointer_);
        for (auto& [name, output] : outputs_) drop(output);
        if (keyboard_manager_) zwp_virtual_keyboard_manager_v1_destroy(keyboard_manager_);
        if (pointer_manager_) zwlr_virtual_pointer_manager_v1_destroy(pointer_manager_);
        if (xdg_output_manager_) zxdg_output_manager_v1_destroy(xdg_output_manager_);
        if (seat_) wl_seat_destroy(seat_);
        if (registry_) wl_registry_destroy(registry_);
        if (display_) wl_display_disconnect(display_);
    }

    // Binds the globals, makes the devices, then confirms them with the compositor. On failure
    // `error` is set and whatever was already made stays for the destructor to release.
    bool connect(const char* name, bool with_keyboard, std::string& error) {
        display_ = wl_display_connect(name);
        if (!display_) {
            const char* env = std::getenv("WAYLAND_DISPLAY");
            // Names the socket by the order wl_display_connect itself follows: the argument, then
            // WAYLAND_DISPLAY, then wayland-0.
            error = std::string("no Wayland compositor answers at ") +
                    (name ? name : (env && *env ? env : "wayland-0"));
            return false;
        }
        registry_ = wl_display_get_registry(display_);
        wl_registry_add_listener(registry_, &kRegistryListener, this);
        // When this returns, the registry has announced its globals and global() has bound them,
        // so the managers and the seat can be checked next.
        if (wl_display_roundtrip(display_) < 0) {
            error = "the Wayland compositor closed the connection";
            return false;
        }
        if (!pointer_manager_ || (with_keyboard && !keyboard_manager_) || !seat_) {
            error = std::string("the Wayland compositor offers no ") +
                    (!pointer_manager_ ? "zwlr_virtual_pointer_manager_v1"
                                       : !keyboard_manager_ ? "zwp_virtual_keyboard_manager_v1"
                                                            : "wl_seat");
            return false;
        }
        pointer_ = zwlr_virtual_pointer_manager_v1_create_virtual_pointer(pointer_manager_, seat_);
        if (with_keyboard)
            keyboard_ = zwp_virtual_keyboard_manager_v1_create_virtual_keyboard(keyboard_manager_,
                                                                                seat_);
        // The keymap goes out right after the keyboard is made, because the protocol treats a key
        // or modifier request without one as an error. send_keymap words its own failure, and the
        // general message fills in only when `error` is still empty.
        if (!pointer_ || (with_keyboard && (!keyboard_ || !send_keymap(error)))) {
            if (error.empty()) error = "the Wayland compositor refused the virtual devices";
            return false;
        }
        // The outputs' descriptions, then the compositor's word that the devices are there.
        if (wl_display_roundtrip(display_) < 0 || wl_display_roundtrip(display_) < 0) {
            // Creating a device never fails on the spot: a refusal arrives later as a protocol
            // error, which makes a roundtrip return -1.
            error = "the Wayland compositor refused the virtual devices (protocol error " +
                    std::to_string(wl_display_get_error(display_)) + ")";
            return false;
        }
        return true;
    }

    void motion(std::uint32_t time, double dx, double dy) override {
        // wl_fixed has 8 fractional bits, so deltas are rounded to steps of 1/256: 1.5 is sent as
        // 384.
        zwlr_virtual_pointer_v1_motion(pointer_, time, wl_fixed_from_double(dx),
                                       wl_fixed_from_double(dy));
    }
    void motion_absolute(std::uint32_t time, std::uint32_t x, std::uint32_t y,
                         std::uint32_t x_extent, std::uint32_t y_extent) override {
        // The position is a fraction of the extent: x 960 with an x_extent of 1920 is the middle,
        // whatever the real width of the outputs.
        zwlr_virtual_pointer_v1_motion_absolute(pointer_, time, x, y, x_extent, y_extent);
    }
    void button(std::uint32_t time, std::uint32_t button, bool pressed) override {
        zwlr_virtual_pointer_v1_button(
            pointer_, time, button,
            pressed ? WL_POINTER_BUTTON_STATE_PRESSED : WL_POINTER_BUTTON_STATE_RELEASED);
    }
    void axis(std::uint32_t time, std::uint32_t axis, double value) override {
        zwlr_virtual_pointer_v1_axis(pointer_, time, axis, wl_fixed_from_double(value));
    }
    void axis_discrete(std::uint32_t time, std::uint32_t axis, double value,
                       std::int32_t discrete) override {
        zwlr_virtual_pointer_v1_axis_discrete(pointer_, time, axis, wl_fixed_from_double(value),
                                              discrete);
    }
    void axis_source_wheel() override {
        zwlr_virtual_pointer_v1_axis_source(pointer_, WL_POINTER_AXIS_SOURCE_WHEEL);
    }
    void frame() override { zwlr_virtual_pointer_v1_frame(pointer_); }
    void key(std::uint32_t time, std::uint32_t key, bool pressed) override {
        // A connection made without a keyboard, as the button guardian's is, ignores key requests;
        // libwayland must not be given a null proxy.
        if (!keyboard_) return;
        zwp_virtual_keyboard_v1_key(
            keyboard_, time, key,
            pressed ? WL_KEYBOARD_KEY_STATE_PRESSED : WL_KEYBOARD_KEY_STATE_RELEASED);
    }

    void modifiers(std::uint32_t depressed, std::uint32_t latched, std::uint32_t locked,
                   std::uint32_t group) override {
        if (!keyboard_) return;
        zwp_virtual_keyboard_v1_modifiers(keyboard_, depressed, latched, locked, group);
    }

    bool flush() override {
        // Reading first lets send_all see an error the compositor has already reported, so that a
        // lost connection is told by this call and not a later one.
        read_pending();
        return send_all(0.2);
    }

    std::optional<ScreenRect> outputs_area() override {
        // Takes in monitors added, removed or changed since the last call before measuring them.
        read_pending();
        std::optional<ScreenRect> box;
        for (const auto& [name, output] : outputs_) {
            const auto area = output.area();
            if (!area) continue;
            if (!box) {
                box = area;
                continue;
            }
            // Grows the box by its edges, as monitors may lie left of or above the origin.
            // 1920x1080 at (0, 0) and 1280x1024 at (1920, 0) give left 0, right 3200, top 0 and
            // bottom 1080, so 3200x1080.
            const int left = std::min(box->x, area->x), top = std::min(box->y, area->y);
            const int right = std::max(box->x + box->width, area->x + area->width);
            const int bottom = std::max(box->y + box->height, area->y + area->height);
            box = ScreenRect{left, top, right - left, bottom - top};
        }
        return box;
    }

  private:
    // Writes out what is buffered, waiting up to `seconds` while the
    // compositor's end is full.
    bool send_all(double seconds) {
        const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
        while (wl_display_get_error(display_) == 0) {
            if (wl_display_flush(display_) >= 0) return true;
            // EAGAIN means that the socket is full; any other error is final. The deadline is
            // looked at only after an attempt, so at least one flush is tried, and what could not
            // be sent stays in libwayland's buffer for the next one.
            if (errno != EAGAIN || std::chrono::steady_clock::now() >= end) return false;
            // Waits for room in turns of at most 10 ms, so the deadline is overrun by little.
            pollfd fd{wl_display_get_fd(display_), POLLOUT, 0};
            poll(&fd, 1, 10);
        }
        return false;
    }

    // Waits up to `seconds` for the compositor to answer a sync request: it
    // has then handled every request sent before it.
    void settle(double seconds) override {
        if (wl_display_get_error(display_) != 0) return;
        // The callback writes to this local through its user data, so the callback must not
        // outlive this call.
        bool done = false;
        static constexpr wl_callback_listener kDone{
            [](void* data, wl_callback*, std::uint32_t) { *static_cast<bool*>(data) = true; }};
        wl_callback* callback = wl_display_sync(display_);
        wl_callback_add_listener(callback, &kDone, &done);
        const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
        while (!done && wl_display_get_error(display_) == 0 &&
               std::chrono::steady_clock::now() < end) {
            // The sync request is itself only buffered: unless it is sent, no answer can come.
            if (!send_all(0.05)) break;
            while (wl_display_prepare_read(display_) != 0) wl_display_dispatch_pending(display_);
            // Once prepare_read has succeeded, this turn must end in either read_events or
            // cancel_read; leaving the read open would block other readers of the display.
            pollfd fd{wl_display_get_fd(display_), POLLIN, 0};
            if (poll(&fd, 1, 20) > 0 && (fd.revents & POLLIN)) {
                wl_display_read_events(display_);
            } else {
                wl_display_cancel_read(display_);
            }
            // read_events only queues what arrived. The handlers run here, kDone among them, which
            // sets `done` and ends the loop.
            wl_display_dispatch_pending(display_);
        }
        // Needed after a timeout too: a late answer would otherwise write to `done` after it has
        // gone out of scope.
        wl_callback_destroy(callback);
    }

    // What the compositor said since, without waiting for it.
    void read_pending() {
        if (wl_display_get_error(display_) != 0) return;
        while (wl_display_prepare_read(display_) != 0) wl_display_dispatch_pending(display_);
        // Sends what fits without waiting. The result is not used here, since flush() goes on to
        // send_all, which reports it.
        wl_display_flush(display_);
        pollfd fd{wl_display_get_fd(display_), POLLIN, 0};
        // A timeout of 0 makes poll return at once, so with nothing to read the prepared read is
        // cancelled.
        if (poll(&fd, 1, 0) > 0 && (fd.revents & POLLIN)) {
            wl_display_read_events(display_);
        } else {
            wl_display_cancel_read(display_);
        }
        wl_display_dispatch_pending(display_);
    }

    // A US keyboard's keymap, so that the key codes type what their names say.
    bool send_keymap(std::string& error) {
        // Compiles the keymap with xkbcommon, writes it as text to an anonymous memory file and
        // passes the descriptor to the compositor. False, with `error` set, if any step fails; the
        // context, keymap, text and descriptor are released on either path.
        xkb_context* context = xkb_context_new(XKB_CONTEXT_NO_FLAGS);
        if (!context) {
            error = "no keyboard description library context (xkbcommon)";
            return false;
        }
        const xkb_rule_names names{"evdev", "pc105", "us", "", ""};
        xkb_keymap* keymap = xkb_keymap_new_from_names(context, &names, XKB_KEYMAP_COMPILE_NO_FLAGS);
        char* text = keymap ? xkb_keymap_get_as_string(keymap, XKB_KEYMAP_FORMAT_TEXT_V1) : nullptr;
        bool ok = false;
        if (text) {
            // The size counts the terminating NUL, which is part of a keymap in the xkb_v1 format.
            // A short write counts as failure, so no cut-off keymap is sent.
            const std::size_t size = std::strlen(text) + 1;
            const int fd = memfd_create("kelmtor-keymap", MFD_CLOEXEC);
            if (fd >= 0 && write(fd, text, size) == static_cast<ssize_t>(size)) {
                zwp_virtual_keyboard_v1_keymap(keyboard_, WL_KEYBOARD_KEYMAP_FORMAT_XKB_V1, fd,
                                               static_cast<std::uint32_t>(size));
                ok = true;
            }
            // Closing is possible although the request may still be buffered: libwayland
            // duplicates a descriptor when it queues the request.
            if (fd >= 0) close(fd);
            // xkbcommon hands the string over to the caller, to be released with free().
            std::free(text);
        }
        if (!ok) error = "no US keyboard description could be made (xkbcommon and xkb-data)";
        if (keymap) xkb_keymap_unref(keymap);
        xkb_context_unref(context);
        return ok;
    }

    // `output` must already be in outputs_, as its address goes to the listeners. If the
    // xdg_output manager has not been announced yet, global() adds the logical description once it
    // is.
    void watch(std::uint32_t name, Output& output) {
        wl_output_add_listener(output.output, &kOutputListener, &output);
        if (xdg_output_manager_) {
            output.xdg = zxdg_output_manager_v1_get_xdg_output(xdg_output_manager_, output.output);
            zxdg_output_v1_add_listener(output.xdg, &kXdgOutputListener, &output);
        }
        (void)name;
    }

    // The xdg_output goes before the wl_output it describes. Resetting the entry clears both
    // pointers, so dropping it again does nothing.
    static void drop(Output& output) {
        if (output.xdg) zxdg_output_v1_destroy(output.xdg);
        if (output.output) wl_output_destroy(output.output);
        output = {};
    }

    // Runs for each global the registry announces, in connect() and again later when a monitor is
    // plugged in. Globals come in no promised order, so outputs and the xdg_output manager are
    // handled whichever is first. A bind must not ask for a higher version than is offered, hence
    // the min with 2.
    static void global(void* data, wl_registry* registry, std::uint32_t name,
                       const char* interface, std::uint32_t version) {
        auto* self = static_cast<WlrVirtualConnection*>(data);
        const std::string_view which(interface);
        if (which == zwlr_virtual_pointer_manager_v1_interface.name) {
            self->pointer_manager_ = static_cast<zwlr_virtual_pointer_manager_v1*>(
                wl_registry_bind(registry, name, &zwlr_virtual_pointer_manager_v1_interface, 1));
        } else if (which == zwp_virtual_keyboard_manager_v1_interface.name) {
            self->keyboard_manager_ = static_cast<zwp_virtual_keyboard_manager_v1*>(
                wl_registry_bind(registry, name, &zwp_virtual_keyboard_manager_v1_interface, 1));
        } else if (which == wl_seat_interface.name && !self->seat_) {
            // With several seats the first one announced is kept, and both virtual devices are
            // made on it.
            self->seat_ = static_cast<wl_seat*>(wl_registry_bind(registry, name, &wl_seat_interface, 1));
        } else if (which == zxdg_output_manager_v1_interface.name) {
            self->xdg_output_manager_ = static_cast<zxdg_output_manager_v1*>(wl_registry_bind(
                registry, name, &zxdg_output_manager_v1_interface, std::min(version, 2u)));
            // Outputs announced before the manager get their description now.
            for (auto& [output_name, output] : self->outputs_) {
                // An output that already has its description keeps it; a second one would replace
                // the pointer and leave the first never destroyed.
                if (output.xdg) continue;
                output.xdg = zxdg_output_manager_v1_get_xdg_output(self->xdg_output_manager_,
                                                                   output.output);
                zxdg_output_v1_add_listener(output.xdg, &kXdgOutputListener, &output);
            }
        } else if (which == wl_output_interface.name) {
            // The entry is made in the map first and filled there, so the address that watch()
            // registers is the lasting one.
            Output& output = self->outputs_[name];
            output.output = static_cast<wl_output*>(
                wl_registry_bind(registry, name, &wl_output_interface, std::min(version, 2u)));
            self->watch(name, output);
        }
    }

    static void global_remove(void* data, wl_registry*, std::uint32_t name) {
        auto* self = static_cast<WlrVirtualConnection*>(data);
        const auto it = self->outputs_.find(name);
        // Removals are told for every kind of global, so a name that is no output is ignored.
        if (it == self->outputs_.end()) return;
        // The proxies must go before the entry is erased: their listeners point into it.
        drop(it->second);
        self->outputs_.erase(it);
    }

    static void output_geometry(void* data, wl_output*, std::int32_t x, std::int32_t y,
                                std::int32_t, std::int32_t, std::int32_t, const char*,
                                const char*, std::int32_t) {
        auto* output = static_cast<Output*>(data);
        output->x = x;
        output->y = y;
    }
    static void output_mode(void* data, wl_output*, std::uint32_t flags, std::int32_t width,
                            std::int32_t height, std::int32_t) {
        // A compositor may list other modes as well; only the current one tells the size in use.
        if (!(flags & WL_OUTPUT_MODE_CURRENT)) return;
        auto* output = static_cast<Output*>(data);
        output->mode_width = width;
        output->mode_height = height;
    }
    // Values are used as they arrive, without waiting for this end mark. The empty handlers must
    // still exist, because libwayland calls through the listener's slot for an event that arrives
    // and a null slot would abort the program.
    static void output_done(void*, wl_output*) {}
    static void output_scale(void* data, wl_output*, std::int32_t factor) {
        static_cast<Output*>(data)->scale = factor;
    }
    static void output_name(void*, wl_output*, const char*) {}
    static void output_description(void*, wl_output*, const char*) {}
    static void xdg_position(void* data, zxdg_output_v1*, std::int32_t x, std::int32_t y) {
        static_cast<Output*>(data)->logical_position = std::pair{x, y};
    }
    static void xdg_size(void* data, zxdg_output_v1*, std::int32_t width, std::int32_t height) {
        static_cast<Output*>(data)->logical_size = std::pair{width, height};
    }
    static void xdg_done(void*, zxdg_output_v1*) {}
    static void xdg_name(void*, zxdg_output_v1*, const char*) {}
    static void xdg_description(void*, zxdg_output_v1*, const char*) {}

    // The handlers stand in the order of the protocol's events, which is how libwayland picks
    // them. It keeps the pointer to the table instead of copying it, so the tables are static.
    static constexpr wl_registry_listener kRegistryListener{global, global_remove};
    static constexpr wl_output_listener kOutputListener{output_geometry, output_mode, output_done,
                                                        output_scale,    output_name, output_description};
    static constexpr zxdg_output_v1_listener kXdgOutputListener{xdg_position, xdg_size, xdg_done,
                                                                xdg_name, xdg_description};

    // Null until connect() or global() sets them; the destructor and the checks in connect() rely
    // on that.
    wl_display* display_ = nullptr;
    wl_registry* registry_ = nullptr;
    wl_seat* seat_ = nullptr;
    zwlr_virtual_pointer_manager_v1* pointer_manager_ = nullptr;
    zwp_virtual_keyboard_manager_v1* keyboard_manager_ = nullptr;
    zxdg_output_manager_v1* xdg_output_manager_ = nullptr;
    zwlr_virtual_pointer_v1* pointer_ = nullptr;
    zwp_virtual_keyboard_v1* keyboard_ = nullptr;
    // By their registry name; std::map keeps each output's address for its listeners.
    std::map<std::uint32_t, Output> outputs_;
};

}  // namespace

std::unique_ptr<WlrVirtualCalls> connect_wlr_virtual_input(const char* display,
                                                           std::string* error,
                                                           bool with_keyboard) {
    // On failure this pointer's destructor closes the half-made connection. The reason is
    // collected in a local string so that connect() can write it even when the caller passed no
    // `error`.
    auto connection = std::make_unique<WlrVirtualConnection>();
    std::string why;
    if (!connection->connect(display, with_keyboard, why)) {
        if (error) *error = why;
        return nullptr;
    }
    return connection;
}

}  // namespace kelmtor
