#pragma once

// The desktop as the program acts on it: input injection, the windows of other
// programs, the screen, the clipboard, a global hot key and the power request.
// One backend per desktop (X11, Win32) and a recording fake for tests. Every
// operation reports failure with a false (or empty) result; none throws, none
// blocks for more than a few milliseconds.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/hardware_info.h"
#include "platform/desktop_input.h"

namespace kelmtor {

// An opaque window handle; 0 is no window.
using WindowId = std::uint64_t;

struct ScreenSize {
    int width = 0;
    int height = 0;
};

// A rectangle of the desktop in the pixels `set_cursor_pos` takes. Monitors
// left of or above the primary one may lie at negative coordinates.
struct ScreenRect {
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;

    bool operator==(const ScreenRect&) const = default;
};

// One monitor of the desktop.
struct Monitor {
    ScreenRect area;
    bool primary = false;
    std::string name;

    bool operator==(const Monitor&) const = default;
};

// Puts the primary monitor first and leaves it the only one flagged; with none
// flagged, the first one is the primary.
void put_primary_first(std::vector<Monitor>& monitors);

// A picture of the screen: rows of red, green, blue bytes.
struct ScreenImage {
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> rgb;
};

// A picture for the clipboard in the encodings the desktops take: PNG bytes
// (X11) and a device-independent bitmap (Windows CF_DIB: the BMP file without
// its 14-byte file header).
struct ClipboardImage {
    std::vector<std::uint8_t> png;
    std::vector<std::uint8_t> dib;
};

enum class HotKeyStatus { registered, taken, failed };

class Desktop : public DesktopInput, public HardwareInfo {
  public:
    ~Desktop() override = default;

    // ---- screen and clipboard ----
    virtual std::optional<ScreenSize> screen_size() = 0;
    // The monitors as the desktop lays them out now, the primary one first and
    // flagged; empty when the desktop cannot tell.
    virtual std::vector<Monitor> monitors() = 0;
    virtual std::optional<ScreenImage> capture_screen() = 0;
    virtual bool set_clipboard_image(const ClipboardImage& image) = 0;

    // ---- windows ----
    virtual WindowId foreground_window() = 0;
    virtual std::optional<std::string> window_title(WindowId window) = 0;
    virtual bool is_minimized(WindowId window) = 0;
    virtual bool is_visible(WindowId window) = 0;
    virtual bool minimize(WindowId window) = 0;
    // Maximises; also brings back a minimised window, maximised.
    virtual bool maximize(WindowId window) = 0;
    // Brings a minimised or maximised window back to its normal state.
    virtual bool restore(WindowId window) = 0;
    // Asks the window to close; it decides itself.
    virtual bool request_close(WindowId window) = 0;
    // Makes the window the foreground window, taking the focus from whoever has it.
    virtual bool activate(WindowId window) = 0;
    // The windows below this one, from the nearest down.
    virtual std::vector<WindowId> windows_below(WindowId window) = 0;
    // The top-level window that holds this one (the window manager's frame
    // stays hidden: on X11 this is the client window itself).
    virtual WindowId top_level(WindowId window) = 0;
    // Where a window lies on the desktop.
    virtual std::optional<ScreenRect> window_rect(WindowId window) = 0;
    virtual bool set_always_on_top(WindowId window, bool on) = 0;
    virtual bool set_opacity(WindowId window, double opacity) = 0;
    // Lets the mouse pass through the window and keeps clicks from activating it.
    virtual bool set_click_through(WindowId window, bool on) = 0;
    // Whether window opacity shows on the screen. On X11 that takes a
    // compositing manager; without one, every window is drawn opaque.
    virtual bool shows_opacity() = 0;

    // ---- hot key and power ----
    // Registers Alt+H for the whole desktop on a thread of its own; `on_press`
    // runs on that thread once per press (holding the keys fires once).
    virtual HotKeyStatus register_hot_key(std::function<void()> on_press) = 0;
    virtual void unregister_hot_key() = 0;
    // Keeps the system and the display awake (true) or lets them sleep again.
    virtual bool keep_awake(bool on) = 0;

    // ---- practice ----
    // True while the calls that would change the desktop only stand in for
    // it (practice mode): the program then writes no files for the user either.
    virtual bool practising() const { return false; }
};

// The backend for the running desktop: Win32 on Windows, X11 where a display
// answers; null when there is no desktop to act on.
std::unique_ptr<Desktop> create_desktop();

// Why `create_desktop` finds no desktop here, in one sentence for the user
// that names the display tried; empty when there is one.
std::string missing_desktop_reason();

}  // namespace kelmtor
