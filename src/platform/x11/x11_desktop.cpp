#include "platform/x11/x11_desktop.h"

#include "platform/x11/x11_key_guardian.h"

#include <mutex>
#include <unordered_map>

#include <X11/XF86keysym.h>
#include <X11/XKBlib.h>
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <X11/extensions/Xrandr.h>
#include <X11/extensions/scrnsaver.h>
#include <X11/extensions/shape.h>
#include <X11/keysym.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "platform/x11/x11_clipboard_owner.h"
#include "platform/x11/x11_hot_key.h"
#include "platform/x11/x11_screen_capture.h"

namespace kelmtor {

// Owns the display connection together with the atoms that open() looks up once, which saves a
// round trip to the server on each use. The destructor also closes the connection when open()
// gives up halfway.
struct X11Desktop::Connection {
    Display* dpy = nullptr;
    Window root = 0;
    Atom active_window, wm_name, utf8, net_wm_name, wm_state_ewmh, hidden, max_vert, max_horz,
        above, close_window, stacking, opacity, wm_state_icccm;

    ~Connection() {
        if (dpy) XCloseDisplay(dpy);
    }
    Atom atom(const char* name) const { return XInternAtom(dpy, name, False); }
};

namespace {

// Translates the program's key codes to X keysyms. Letters and digits are consecutive in both
// sets, so an offset is enough: 'C' is 'A' + 2 and becomes XK_a + 2, which is XK_c. A code without
// a counterpart yields NoSymbol, and key_event_locked then refuses it.
KeySym keysym_of(int code) {
    switch (code) {
        case vk::ctrl:
            return XK_Control_L;
        case vk::alt:
            return XK_Alt_L;
        case vk::shift:
            return XK_Shift_L;
        case vk::win:
            return XK_Super_L;
        case vk::left:
            return XK_Left;
        case vk::right:
            return XK_Right;
        case vk::up:
            return XK_Up;
        case vk::down:
            return XK_Down;
        case vk::space:
            return XK_space;
        case vk::enter:
            return XK_Return;
        case vk::tab:
            return XK_Tab;
        case vk::escape:
            return XK_Escape;
        case vk::printscreen:
            return XK_Print;
        case vk::media_play_pause:
            return XF86XK_AudioPlay;
        case vk::media_next:
            return XF86XK_AudioNext;
        case vk::media_previous:
            return XF86XK_AudioPrev;
        case vk::volume_mute:
            return XF86XK_AudioMute;
        case vk::volume_down:
            return XF86XK_AudioLowerVolume;
        case vk::volume_up:
            return XF86XK_AudioRaiseVolume;
        case vk::backspace:
            return XK_BackSpace;
        case vk::insert:
            return XK_Insert;
        case vk::del:
            return XK_Delete;
        case vk::home:
            return XK_Home;
        case vk::end:
            return XK_End;
        case vk::page_up:
            return XK_Prior;
        case vk::page_down:
            return XK_Next;
        default:
            break;
    }
    // Letters map to the lower-case keysym, the one a key gives without Shift; a capital takes a
    // separate Shift press.
    if (code >= 'A' && code <= 'Z') return XK_a + (code - 'A');
    if (code >= '0' && code <= '9') return XK_0 + (code - '0');
    // Covers the 24 function keys F1 to F24.
    if (code >= vk::f1 && code < vk::f1 + 24) return XK_F1 + (code - vk::f1);
    return NoSymbol;
}

bool is_letter_or_digit(int code) {
    return (code >= 'A' && code <= 'Z') || (code >= '0' && code <= '9');
}

// The group a key takes its symbols from while the keyboard is in `group`: a
// key with fewer groups brings the number into its range as the key says.
int effective_group(XkbDescPtr xkb, int keycode, int group) {
    const int groups = XkbKeyNumGroups(xkb, keycode);
    if (groups == 0) return -1;
    if (group < groups) return group;
    const unsigned info = XkbKeyGroupInfo(xkb, keycode);
    switch (XkbOutOfRangeGroupAction(info)) {
        case XkbClampIntoRange:
            return groups - 1;
        case XkbRedirectIntoRange: {
            const int redirected = XkbOutOfRangeGroupNumber(info);
            return redirected < groups ? redirected : 0;
        }
        default:
            return group % groups;
    }
}

// The key that types `sym` with the keyboard in `group`, at the lowest shift
// level that has it; 0 for none.
KeyCode keycode_in_group(XkbDescPtr xkb, KeySym sym, int group) {
    int widest = 0;
    for (int k = xkb->min_key_code; k <= xkb->max_key_code; ++k) {
        const int g = effective_group(xkb, k, group);
        if (g >= 0) widest = std::max(widest, static_cast<int>(XkbKeyGroupWidth(xkb, k, g)));
    }
    for (int level = 0; level < widest; ++level) {
        for (int k = xkb->min_key_code; k <= xkb->max_key_code; ++k) {
            const int g = effective_group(xkb, k, group);
            if (g >= 0 && level < XkbKeyGroupWidth(xkb, k, g) &&
                XkbKeySymEntry(xkb, k, level, g) == sym)
                return static_cast<KeyCode>(k);
        }
    }
    return 0;
}

// The key that types `sym` in the keyboard's layout as it is now: in its
// active group, else in the first group that has it (beside a Cyrillic
// layout, Ctrl+C is the key that types C in the Latin one, as programs take
// it). The keymap is read from the server each time, the client library's
// copy going stale when the layout changes. 0 when no key types it.
KeyCode layout_keycode(Display* dpy, KeySym sym) {
    XkbDescPtr xkb = XkbGetMap(dpy, XkbKeyTypesMask | XkbKeySymsMask, XkbUseCoreKbd);
    if (!xkb) return 0;
    XkbStateRec state{};
    const int active = XkbGetState(dpy, XkbUseCoreKbd, &state) == Success ? state.group : 0;
    KeyCode found = keycode_in_group(xkb, sym, active);
    for (int group = 0; group < XkbNumKbdGroups && found == 0; ++group)
        if (group != active) found = keycode_in_group(xkb, sym, group);
    XkbFreeKeyboard(xkb, 0, True);
    return found;
}

// Reads a property of 32-bit items (atoms, windows, cardinals).
std::vector<unsigned long> property_items(Display* dpy, Window w, Atom property, Atom type) {
    Atom actual = None;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    std::vector<unsigned long> items;
    // The length is counted in 32-bit units, so at most 65536 items are read. A missing property
    // or one of another format gives an empty list, which callers treat as no information.
    if (XGetWindowProperty(dpy, w, property, 0, 65536, False, type, &actual, &format, &count,
                           &after, &data) == Success &&
        data && format == 32) {
        // Xlib hands 32-bit items over as an array of unsigned long, which is 64 bits wide on most
        // 64-bit Unix systems; reading them as 32-bit integers would give wrong values there.
        const auto* values = reinterpret_cast<const unsigned long*>(data);
        items.assign(values, values + count);
    }
    // Data can be returned even when the format did not match, so it is freed outside the
    // condition.
    if (data) XFree(data);
    return items;
}

// Xlib's own error handler ends the process. Ours counts the errors per
// connection instead, so that a request on a window that has gone away (a
// remembered window, the foreground window closing) fails like any other.
std::mutex g_errors_mutex;
// Keyed by connection, so an error on one connection does not look like a failure on another.
std::unordered_map<Display*, unsigned long> g_errors;

// Xlib calls this while it is processing replies, so it must make no X requests; it only counts.
int record_x_error(Display* dpy, XErrorEvent*) {
    std::lock_guard lock(g_errors_mutex);
    ++g_errors[dpy];
    return 0;
}

unsigned long errors_of(Display* dpy) {
    std::lock_guard lock(g_errors_mutex);
    return g_errors[dpy];
}

// Tells whether the server refused any request made since the trap was set.
class ErrorTrap {
  public:
    // Must be created before the requests it is to watch. The count covers the whole connection,
    // so mutex_ has to be held throughout, or a request from another thread could be blamed on
    // this one.
    explicit ErrorTrap(Display* dpy) : dpy_(dpy), before_(errors_of(dpy)) {}
    bool failed() {
        // Requests are buffered and errors come back later. XSync waits until the server has
        // handled everything sent so far, so the errors have been counted by the time the counts
        // are compared. It may run record_x_error, which locks g_errors_mutex, so that lock must
        // not be held here.
        XSync(dpy_, False);
        return errors_of(dpy_) != before_;
    }

  private:
    Display* dpy_;
    unsigned long before_;
};

// Asks the server, which costs a round trip. The answer holds only for that moment: the window can
// still close before the next request.
bool window_exists(Display* dpy, Window window) {
    ErrorTrap trap(dpy);
    XWindowAttributes attributes{};
    const bool ok = XGetWindowAttributes(dpy, window, &attributes) != 0;
    return !trap.failed() && ok;
}

}  // namespace

std::unique_ptr<X11Desktop> X11Desktop::open(const char* display_name) {
    // Xlib must be told about threads before other Xlib calls are made. The static makes this
    // happen once per process, however many desktops are opened.
    static const bool threads = XInitThreads() != 0;
    (void)threads;
    // The error handler is global to the process, so it too is installed once; without it, a
    // request on a closed window would end the program.
    static const bool handler = (XSetErrorHandler(record_x_error), true);
    (void)handler;
    // Started before this connection opens, so that the guardian holds none of it.
    auto guardian = std::make_unique<X11KeyGuardian>(display_name);
    auto x = std::make_unique<Connection>();
    x->dpy = XOpenDisplay(display_name);
    if (!x->dpy) return nullptr;
    int event_base, error_base, major, minor;
    // Without XTEST no input could be sent, so opening fails as a whole. unavailable_reason checks
    // the same conditions and puts them into words.
    if (!XTestQueryExtension(x->dpy, &event_base, &error_base, &major, &minor)) return nullptr;
    x->root = DefaultRootWindow(x->dpy);
    x->active_window = x->atom("_NET_ACTIVE_WINDOW");
    x->wm_name = XA_WM_NAME;
    x->utf8 = x->atom("UTF8_STRING");
    x->net_wm_name = x->atom("_NET_WM_NAME");
    x->wm_state_ewmh = x->atom("_NET_WM_STATE");
    x->hidden = x->atom("_NET_WM_STATE_HIDDEN");
    x->max_vert = x->atom("_NET_WM_STATE_MAXIMIZED_VERT");
    x->max_horz = x->atom("_NET_WM_STATE_MAXIMIZED_HORZ");
    x->above = x->atom("_NET_WM_STATE_ABOVE");
    x->close_window = x->atom("_NET_CLOSE_WINDOW");
    x->stacking = x->atom("_NET_CLIENT_LIST_STACKING");
    x->opacity = x->atom("_NET_WM_WINDOW_OPACITY");
    x->wm_state_icccm = x->atom("WM_STATE");
    // The name is resolved here and kept as a string because the clipboard and the hot key are
    // started later with it.
    const std::string name =
        display_name ? display_name : (std::getenv("DISPLAY") ? std::getenv("DISPLAY") : "");
    auto desktop = std::unique_ptr<X11Desktop>(new X11Desktop(std::move(x), name));
    desktop->guardian_ = std::move(guardian);
    return desktop;
}

// Tests in order whether there is a display name, whether a server answers, and whether it has
// XTEST, and describes the first thing that fails. An empty result means that all three passed.
// The connection opened for the test is closed again before returning.
std::string X11Desktop::unavailable_reason(const char* display_name) {
    const char* env_display = std::getenv("DISPLAY");
    const std::string name = display_name ? display_name : (env_display ? env_display : "");
    const char* wayland_display = std::getenv("WAYLAND_DISPLAY");
    const char* session_type = std::getenv("XDG_SESSION_TYPE");
    // Either variable is enough to recognise Wayland; an empty WAYLAND_DISPLAY counts as unset.
    const bool wayland = (wayland_display && *wayland_display) ||
                         (session_type && std::strcmp(session_type, "wayland") == 0);
    const std::string session =
        wayland_display && *wayland_display
            ? std::string("this Wayland session (WAYLAND_DISPLAY=") + wayland_display + ")"
            : std::string("this Wayland session");
    if (name.empty()) {
        if (wayland)
            return "Kelmtor needs an X11 session or Xwayland: " + session +
                   " has no X display (DISPLAY is not set).";
        return "Kelmtor needs an X display, and DISPLAY is not set: start it in a desktop "
               "session.";
    }
    Display* dpy = XOpenDisplay(name.c_str());
    if (!dpy) {
        if (wayland)
            return "Kelmtor needs an X11 session or Xwayland: " + session +
                   " offers no X display that answers (it could not open the X display " + name +
                   ").";
        return "Kelmtor could not open the X display " + name +
               " (from DISPLAY): no X server answers there, or it refuses the connection.";
    }
    int event_base, error_base, major, minor;
    const bool has_xtest = XTestQueryExtension(dpy, &event_base, &error_base, &major, &minor);
    XCloseDisplay(dpy);
    if (!has_xtest)
        return "The X display " + name +
               " lacks the XTEST extension, through which Kelmtor moves the pointer and "
               "presses keys.";
    return {};
}

X11Desktop::X11Desktop(std::unique_ptr<Connection> connection, std::string display_name)
    : Desktop(*this, *this, *this, *this),
      x_(std::move(connection)),
      display_name_(std::move(display_name)) {
    capture_ = std::make_unique<X11ScreenCapture>(x_->dpy);
}

X11Desktop::~X11Desktop() {
    hot_key_.reset();
    clipboard_.reset();
    release_held_input();
    {
        std::lock_guard lock(mutex_);
        give_back_keycodes_locked();
    }
    capture_.reset();
}

// ---- input ------------------------------------------------------------------

bool X11Desktop::set_cursor_pos(int x, int y) {
    std::lock_guard lock(mutex_);
    const bool ok = XTestFakeMotionEvent(x_->dpy, DefaultScreen(x_->dpy), x, y, CurrentTime);
    // Xlib only queues the request; without the flush the pointer might not move until some later
    // call happened to send the queue.
    XFlush(x_->dpy);
    return ok;
}

bool X11Desktop::move_pointer_relative(int dx, int dy) {
    std::lock_guard lock(mutex_);
    const bool ok = XTestFakeRelativeMotionEvent(x_->dpy, dx, dy, CurrentTime);
    XFlush(x_->dpy);
    return ok;
}

// A key the keymap has no keycode for (F13 to F24 on most keyboards): a
// keycode without symbols is lent that key for as long as the program runs,
// as X tools do, and given back when it ends. 0 when no keycode is free.
KeyCode X11Desktop::lent_keycode_locked(unsigned long sym) {
    if (const auto it = lent_keycodes_.find(sym); it != lent_keycodes_.end()) return it->second;
    int min = 0, max = 0;
    XDisplayKeycodes(x_->dpy, &min, &max);
    int per = 0;
    KeySym* map = XGetKeyboardMapping(x_->dpy, static_cast<KeyCode>(min), max - min + 1, &per);
    if (!map) return 0;
    KeyCode found = 0;
    for (int k = max; k >= min && found == 0; --k) {
        bool empty = true;
        for (int j = 0; j < per && empty; ++j) empty = map[(k - min) * per + j] == NoSymbol;
        bool lent = false;
        for (const auto& [s, c] : lent_keycodes_) lent = lent || c == k;
        if (empty && !lent) found = static_cast<KeyCode>(k);
    }
    XFree(map);
    if (found == 0) return 0;
    KeySym syms[2] = {sym, sym};  // as typed and with Shift
    ErrorTrap trap(x_->dpy);
    XChangeKeyboardMapping(x_->dpy, found, 2, syms, 1);
    if (trap.failed()) return 0;
    lent_keycodes_[sym] = found;
    return found;
}

void X11Desktop::give_back_keycodes_locked() {
    for (const auto& [sym, keycode] : lent_keycodes_) {
        KeySym none = NoSymbol;
        XChangeKeyboardMapping(x_->dpy, keycode, 1, &none, 1);
    }
    lent_keycodes_.clear();
    XSync(x_->dpy, False);
}

KeyCode X11Desktop::keycode_locked(int code, unsigned long sym) {
    if (is_letter_or_digit(code)) {
        // Ctrl+Z on a German keyboard is the key a US one has Y on.
        if (const KeyCode keycode = layout_keycode(x_->dpy, sym)) return keycode;
    }
    return XKeysymToKeycode(x_->dpy, sym);
}

std::optional<int> X11Desktop::layout_key(int code) {
    if (!is_letter_or_digit(code)) return std::nullopt;
    std::lock_guard lock(mutex_);
    const KeyCode keycode = layout_keycode(x_->dpy, keysym_of(code));
    // X keycodes are the Linux key codes plus 8.
    if (keycode < 8) return std::nullopt;
    return static_cast<int>(keycode) - 8;
}

bool X11Desktop::key_event_locked(int code, bool down) {
    const KeySym sym = keysym_of(code);
    if (sym == NoSymbol) return false;
    // A release goes to the key its press went to, though the layout may
    // have changed in between.
    const auto held = held_keys_.find(code);
    KeyCode keycode = !down && held != held_keys_.end() ? held->second : keycode_locked(code, sym);
    if (keycode == 0) keycode = lent_keycode_locked(sym);
    if (keycode == 0) return false;
    if (!XTestFakeKeyEvent(x_->dpy, keycode, down ? True : False, CurrentTime)) return false;
    if (guardian_) guardian_->key(keycode, down);
    if (down) {
        held_keys_[code] = keycode;
    } else {
        held_keys_.erase(code);
    }
    return true;
}

bool X11Desktop::key_event(int code, bool down) {
    std::lock_guard lock(mutex_);
    const bool ok = key_event_locked(code, down);
    XFlush(x_->dpy);
    return ok;
}

bool X11Desktop::key_combination(const std::vector<int>& codes) {
    std::lock_guard lock(mutex_);
    bool ok = true;
    // The call comes before && so that a failure does not skip the remaining keys; each key still
    // gets its release in the second loop, in reverse order.
    for (int code : codes) ok = key_event_locked(code, true) && ok;
    for (auto it = codes.rbegin(); it != codes.rend(); ++it)
        ok = key_event_locked(*it, false) && ok;
    XFlush(x_->dpy);
    return ok;
}

bool X11Desktop::mouse_button(MouseButton button, bool down) {
    std::lock_guard lock(mutex_);
    // X numbers the buttons 1 for left and 3 for right; 2 is the middle one.
    const unsigned number = button == MouseButton::left ? 1 : 3;
    const bool ok = XTestFakeButtonEvent(x_->dpy, number, down ? True : False, CurrentTime);
    XFlush(x_->dpy);
    if (ok) {
        if (guardian_) guardian_->button(number, down);
        if (down) {
            held_buttons_.insert(button);
        } else {
            held_buttons_.erase(button);
        }
    }
    return ok;
}

// The caller holds mutex_. One notch is a press and a release of the wheel's button; zero notches
// send nothing and count as success.
bool X11Desktop::click_wheel(int button, int notches) {
    bool ok = true;
    for (int i = 0; i < notches; ++i) {
        ok = XTestFakeButtonEvent(x_->dpy, static_cast<unsigned>(button), True, CurrentTime) && ok;
        ok = XTestFakeButtonEvent(x_->dpy, static_cast<unsigned>(button), False, CurrentTime) && ok;
    }
    XFlush(x_->dpy);
    return ok;
}

// X11 wheels turn in whole notches (buttons 4/5 up/down, 6/7 left/right); the
// units below a notch are kept per direction until they add up to one.
bool X11Desktop::scroll(int amount) {
    std::lock_guard lock(mutex_);
    // Slots 0 and 1 of wheel_rest_ hold the remainders for up and down, slots 2 and 3 those for
    // left and right.
    const int direction = amount >= 0 ? 0 : 1;
    int& rest = wheel_rest_[direction];
    // 120 units make one notch. Three calls with 50 leave 50, then 100, then reach 150, which
    // sends one notch and keeps 30. Scrolling the other way uses its own slot and does not reduce
    // this remainder.
    rest += std::abs(amount);
    const int notches = rest / 120;
    rest %= 120;
    return click_wheel(direction == 0 ? 4 : 5, notches);
}

bool X11Desktop::scroll_horizontal(int amount) {
    std::lock_guard lock(mutex_);
    // A positive amount turns the wheel to the right, which is button 7.
    const int direction = amount >= 0 ? 3 : 2;
    int& rest = wheel_rest_[direction];
    rest += std::abs(amount);
    const int notches = rest / 120;
    rest %= 120;
    return click_wheel(direction == 3 ? 7 : 6, notches);
}

void X11Desktop::release_held_input() {
    std::lock_guard lock(mutex_);
    const auto keys = held_keys_;
    for (const auto& [code, keycode] : keys) key_event_locked(code, false);
    for (MouseButton b : held_buttons_) {
        XTestFakeButtonEvent(x_->dpy, b == MouseButton::left ? 1 : 3, False, CurrentTime);
    }
    held_buttons_.clear();
    XFlush(x_->dpy);
}

// ---- screen and clipboard ----------------------------------------------------

std::optional<ScreenSize> X11Desktop::screen_size() {
    std::lock_guard lock(mutex_);
    const int screen = DefaultScreen(x_->dpy);
    return ScreenSize{DisplayWidth(x_->dpy, screen), DisplayHeight(x_->dpy, screen)};
}

// The RandR monitors (a monitor may span several outputs, or be a part of
// one that the user set with xrandr --setmonitor); a server without RandR 1.5
// has one monitor, the whole screen.
std::vector<Monitor> X11Desktop::monitors() {
    std::lock_guard lock(mutex_);
    std::vector<Monitor> list;
    int event_base = 0, error_base = 0, major = 0, minor = 0;
    // Both the extension and its version are checked because XRRGetMonitors exists only from RandR
    // 1.5 on; 1.4 or a missing extension leaves the list empty for the fallback below.
    if (XRRQueryExtension(x_->dpy, &event_base, &error_base) &&
        XRRQueryVersion(x_->dpy, &major, &minor) && (major > 1 || (major == 1 && minor >= 5))) {
        ErrorTrap trap(x_->dpy);
        int count = 0;
        // True asks for active monitors only.
        XRRMonitorInfo* info = XRRGetMonitors(x_->dpy, x_->root, True, &count);
        if (info && !trap.failed()) {
            for (int i = 0; i < count; ++i) {
                const XRRMonitorInfo& m = info[i];
                // A monitor without an area would be useless to callers; if all of them are
                // skipped, the whole-screen entry takes their place.
                if (m.width <= 0 || m.height <= 0) continue;
                Monitor monitor{{m.x, m.y, m.width, m.height}, m.primary != 0, {}};
                // The server gives the name as an atom. When it cannot be resolved, the monitor
                // stays in the list with an empty name.
                if (char* name = XGetAtomName(x_->dpy, m.name)) {
                    monitor.name = name;
                    XFree(name);
                }
                list.push_back(std::move(monitor));
            }
        }
        if (info) XRRFreeMonitors(info);
    }
    // Makes sure that callers get at least one monitor, also after a refused request.
    if (list.empty()) {
        const int screen = DefaultScreen(x_->dpy);
        list.push_back({{0, 0, DisplayWidth(x_->dpy, screen), DisplayHeight(x_->dpy, screen)},
                        true,
                        "screen"});
    }
    put_primary_first(list);
    return list;
}

std::optional<ScreenImage> X11Desktop::capture_screen() {
    std::lock_guard lock(mutex_);
    return capture_->capture();
}

bool X11Desktop::capture_uses_shared_memory() const {
    std::lock_guard lock(mutex_);
    return capture_->uses_shared_memory();
}

bool X11Desktop::set_clipboard_image(const ClipboardImage& image) {
    std::lock_guard lock(mutex_);
    // Created with the first picture and then kept, because it must go on answering other programs
    // after this call returns.
    if (!clipboard_) clipboard_ = std::make_unique<X11ClipboardOwner>();
    return clipboard_->offer_png(display_name_, image.png);
}

// ---- windows -----------------------------------------------------------------

WindowId X11Desktop::foreground_window() {
    std::lock_guard lock(mutex_);
    const auto items = property_items(x_->dpy, x_->root, x_->active_window, XA_WINDOW);
    // The window manager publishes the active window on the root window. Without that property the
    // result is 0, which the other window methods treat as no window.
    return items.empty() ? 0 : items[0];
}

std::optional<std::string> X11Desktop::window_title(WindowId window) {
    if (window == 0) return std::nullopt;
    std::lock_guard lock(mutex_);
    if (!window_exists(x_->dpy, window)) return std::nullopt;
    // The UTF-8 title is tried first; WM_NAME, accepted in any type, is the fallback for programs
    // that set only the older property.
    const std::pair<Atom, Atom> sources[] = {{x_->net_wm_name, x_->utf8},
                                             {x_->wm_name, static_cast<Atom>(AnyPropertyType)}};
    for (const auto& [property, type] : sources) {
        Atom actual = None;
        int format = 0;
        unsigned long count = 0, after = 0;
        unsigned char* data = nullptr;
        // Reads at most 4096 units of four bytes, so a title is cut after 16384 bytes.
        if (XGetWindowProperty(x_->dpy, window, property, 0, 4096, False, type, &actual, &format,
                               &count, &after, &data) == Success &&
            data && format == 8) {
            std::string title(reinterpret_cast<char*>(data), count);
            XFree(data);
            return title;
        }
        if (data) XFree(data);
    }
    // The window exists but has no readable title, which differs from the nullopt given for a
    // window that is gone.
    return std::string();
}

bool X11Desktop::is_minimized(WindowId window) {
    if (window == 0) return false;
    std::lock_guard lock(mutex_);
    if (!window_exists(x_->dpy, window)) return false;
    const auto states = property_items(x_->dpy, window, x_->wm_state_ewmh, XA_ATOM);
    // The hidden state is the newer sign of a minimized window. If it is absent, the first item of
    // WM_STATE decides, for window managers that set only that.
    if (std::find(states.begin(), states.end(), x_->hidden) != states.end()) return true;
    const auto icccm = property_items(x_->dpy, window, x_->wm_state_icccm, x_->wm_state_icccm);
    return !icccm.empty() && icccm[0] == IconicState;
}

bool X11Desktop::is_visible(WindowId window) {
    if (window == 0) return false;
    std::lock_guard lock(mutex_);
    ErrorTrap trap(x_->dpy);
    XWindowAttributes attributes{};
    const bool ok = XGetWindowAttributes(x_->dpy, window, &attributes) != 0;
    // IsViewable requires the window and all its ancestors to be mapped, so a window inside an
    // unmapped parent is not visible.
    return !trap.failed() && ok && attributes.map_state == IsViewable;
}

bool X11Desktop::minimize(WindowId window) {
    if (window == 0) return false;
    std::lock_guard lock(mutex_);
    if (!window_exists(x_->dpy, window)) return false;
    ErrorTrap trap(x_->dpy);
    // This asks the window manager to iconify; success means that the request went out without an
    // error, not that the window is already minimized.
    const bool ok = XIconifyWindow(x_->dpy, window, DefaultScreen(x_->dpy));
    return !trap.failed() && ok;
}

namespace {

// Sends a client message to the root window, where the window manager listens for such requests.
// The meaning of d0 to d3 depends on the message type. A true result says only that the message
// was sent; the window manager may still ignore it.
bool send_root_message(Display* dpy, Window root, Window window, Atom type, long d0, long d1 = 0,
                       long d2 = 0, long d3 = 0) {
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = window;
    event.xclient.message_type = type;
    event.xclient.format = 32;
    event.xclient.data.l[0] = d0;
    event.xclient.data.l[1] = d1;
    event.xclient.data.l[2] = d2;
    event.xclient.data.l[3] = d3;
    const bool ok =
        XSendEvent(dpy, root, False, SubstructureRedirectMask | SubstructureNotifyMask, &event);
    XFlush(dpy);
    return ok;
}

}  // namespace

// The caller holds mutex_. The message carries 1 to add or 0 to remove, up to two states that
// change together, and 2 as the source, which marks a request from a pager-like tool acting for
// the user.
bool X11Desktop::wm_state(WindowId window, bool add, const char* first, const char* second) {
    if (!window_exists(x_->dpy, window)) return false;
    const Atom a = x_->atom(first);
    // 0 stands for no second state.
    const Atom b = second ? x_->atom(second) : 0;
    return send_root_message(x_->dpy, x_->root, window, x_->wm_state_ewmh, add ? 1 : 0,
                             static_cast<long>(a), static_cast<long>(b), 2);
}

bool X11Desktop::maximize(WindowId window) {
    if (window == 0) return false;
    // is_minimized locks mutex_ itself, so it is asked before this method takes the lock.
    const bool minimized = is_minimized(window);
    std::lock_guard lock(mutex_);
    // Changing the maximized state alone need not bring an iconified window back, so it is
    // activated first.
    if (minimized) send_root_message(x_->dpy, x_->root, window, x_->active_window, 2, CurrentTime);
    return wm_state(window, true, "_NET_WM_STATE_MAXIMIZED_VERT", "_NET_WM_STATE_MAXIMIZED_HORZ");
}

bool X11Desktop::restore(WindowId window) {
    if (window == 0) return false;
    const bool minimized = is_minimized(window);
    std::lock_guard lock(mutex_);
    // A minimized window is only brought back, and its maximized state is left alone; a second
    // call, with the window showing, then removes that state.
    if (minimized)
        return send_root_message(x_->dpy, x_->root, window, x_->active_window, 2, CurrentTime);
    return wm_state(window, false, "_NET_WM_STATE_MAXIMIZED_VERT", "_NET_WM_STATE_MAXIMIZED_HORZ");
}

bool X11Desktop::request_close(WindowId window) {
    if (window == 0) return false;
    std::lock_guard lock(mutex_);
    if (!window_exists(x_->dpy, window)) return false;
    // This message has the time first and the source second, the reverse of the activation
    // message.
    return send_root_message(x_->dpy, x_->root, window, x_->close_window, CurrentTime, 2);
}

bool X11Desktop::activate(WindowId window) {
    if (window == 0) return false;
    std::lock_guard lock(mutex_);
    if (!window_exists(x_->dpy, window)) return false;
    return send_root_message(x_->dpy, x_->root, window, x_->active_window, 2, CurrentTime);
}

std::vector<WindowId> X11Desktop::windows_below(WindowId window) {
    std::lock_guard lock(mutex_);
    // The list comes from the window manager and holds the windows it manages, so others do not
    // appear in the result.
    const auto stack = property_items(x_->dpy, x_->root, x_->stacking, XA_WINDOW);  // bottom to top
    const auto it = std::find(stack.begin(), stack.end(), window);
    if (it == stack.end()) return {};
    // A reverse iterator made from it starts at the element just before it, so the window itself
    // is left out. For the stack {10, 20, 30, 40} and window 30 the result is {20, 10}, nearest
    // first.
    return std::vector<WindowId>(std::make_reverse_iterator(it), stack.rend());
}

WindowId X11Desktop::top_level(WindowId window) {
    return window;
}

std::optional<ScreenRect> X11Desktop::window_rect(WindowId window) {
    if (window == 0) return std::nullopt;
    std::lock_guard lock(mutex_);
    ErrorTrap trap(x_->dpy);
    XWindowAttributes attributes{};
    int x = 0, y = 0;
    Window child = 0;
    // The position in the attributes is relative to the parent, which is often a frame added by
    // the window manager. Translating the window's own corner to the root gives screen
    // coordinates. trap.failed() comes last so that it covers both requests.
    if (!XGetWindowAttributes(x_->dpy, window, &attributes) ||
        !XTranslateCoordinates(x_->dpy, window, x_->root, 0, 0, &x, &y, &child) || trap.failed())
        return std::nullopt;
    return ScreenRect{x, y, attributes.width, attributes.height};
}

bool X11Desktop::set_always_on_top(WindowId window, bool on) {
    if (window == 0) return false;
    std::lock_guard lock(mutex_);
    // Only one state is changed, so no second name is passed.
    return wm_state(window, on, "_NET_WM_STATE_ABOVE");
}

bool X11Desktop::set_opacity(WindowId window, double opacity) {
    if (window == 0) return false;
    std::lock_guard lock(mutex_);
    ErrorTrap trap(x_->dpy);
    opacity = std::clamp(opacity, 0.0, 1.0);
    // Full opacity is expressed by removing the property, since a window without it is drawn
    // opaque.
    if (opacity >= 1.0) {
        XDeleteProperty(x_->dpy, window, x_->opacity);
    } else {
        // The property spans the full 32-bit range: 0.5 becomes 2147483647. The variable is an
        // unsigned long because Xlib expects that type for items of format 32.
        const unsigned long value = static_cast<unsigned long>(opacity * 0xffffffffu);
        XChangeProperty(x_->dpy, window, x_->opacity, XA_CARDINAL, 32, PropModeReplace,
                        reinterpret_cast<const unsigned char*>(&value), 1);
    }
    return !trap.failed();
}

// An empty input shape lets every click through to the window below. The window
// manager copies a client's shape to its frame when the shape changes, so the
// window must be mapped first: an unmapped window is refused.
bool X11Desktop::set_click_through(WindowId window, bool on) {
    if (window == 0) return false;
    std::lock_guard lock(mutex_);
    ErrorTrap trap(x_->dpy);
    XWindowAttributes attributes{};
    if (!XGetWindowAttributes(x_->dpy, window, &attributes) || trap.failed() ||
        attributes.map_state != IsViewable)
        return false;
    if (on) {
        // Setting the input shape to a list of zero rectangles leaves no area that accepts the
        // pointer; the window's visible shape is unaffected.
        XShapeCombineRectangles(x_->dpy, window, ShapeInput, 0, 0, nullptr, 0, ShapeSet, Unsorted);
    } else {
        // A mask of None removes the special shape, and the window takes clicks over its whole
        // area again.
        XShapeCombineMask(x_->dpy, window, ShapeInput, 0, 0, None, ShapeSet);
    }
    return !trap.failed();
}

// Opacity takes a compositing manager, which owns the selection
// _NET_WM_CM_S<screen> while it runs.
bool X11Desktop::shows_opacity() {
    std::lock_guard lock(mutex_);
    const std::string selection = "_NET_WM_CM_S" + std::to_string(DefaultScreen(x_->dpy));
    // No owner means that no compositing manager is running, and a set opacity would then have no
    // visible effect.
    return XGetSelectionOwner(x_->dpy, x_->atom(selection.c_str())) != None;
}

// ---- hot key and power ------------------------------------------------------------

HotKeyStatus X11Desktop::register_hot_key(std::function<void()> on_press) {
    std::lock_guard lock(mutex_);
    // Replacing the pointer destroys an earlier hot key before the new one starts, so the two do
    // not compete for the same key.
    hot_key_ = std::make_unique<X11HotKey>();
    const HotKeyStatus status = hot_key_->start(display_name_, std::move(on_press));
    // A hot key that did not register is dropped at once, so hot_key_ is set only while one is
    // active.
    if (status != HotKeyStatus::registered) hot_key_.reset();
    return status;
}

void X11Desktop::unregister_hot_key() {
    std::lock_guard lock(mutex_);
    hot_key_.reset();
}

bool X11Desktop::keep_awake(bool on) {
    std::lock_guard lock(mutex_);
    int event_base, error_base;
    if (!XScreenSaverQueryExtension(x_->dpy, &event_base, &error_base)) return false;
    // The suspension is tied to this connection, and the server lifts it when the connection
    // closes. The server counts suspensions, so each call with true needs its own call with false.
    XScreenSaverSuspend(x_->dpy, on ? True : False);
    // Suspending stops the timer but does not end a screen saver that is already showing; the
    // reset does.
    if (on) XResetScreenSaver(x_->dpy);
    XFlush(x_->dpy);
    return true;
}

std::unique_ptr<Desktop> open_x11_desktop(std::string* why) {
    auto desktop = X11Desktop::open();
    if (!desktop && why) *why = X11Desktop::unavailable_reason();
    return desktop;
}

}  // namespace kelmtor
