#pragma once

#include <optional>
#include <string_view>
#include <vector>

#include "core/clock.h"
#include "platform/desktop_screen.h"
#include "platform/window_system.h"

namespace kelmtor {

// What the trackpad region maps onto: the monitor the main window is on, or
// all monitors as one desktop.
enum class PointerScreen { window, all };

// "window" or "all"; nothing for any other text.
std::optional<PointerScreen> parse_pointer_screen(std::string_view text);

// The part of the desktop the pointer moves over. `window` mode: the monitor
// that holds the largest part of the window, the nearest one when the window
// lies on none, the primary one when the window's place is unknown. `all`
// mode: the rectangle around every monitor. Nothing when there is no monitor.
std::optional<ScreenRect> pointer_area(const std::vector<Monitor>& monitors,
                                       const std::optional<ScreenRect>& window, PointerScreen mode);

// The pointer's area as the desktop is laid out now. The monitors and the
// window's place are read again at most every half second, so monitors that
// come and go, and a window dragged onto another monitor, are picked up
// without asking the desktop on every frame. User-interface thread only.
class PointerArea {
  public:
    PointerArea(DesktopScreen& screen, WindowSystem& windows, Clock& clock)
        : screen_(screen), windows_(windows), clock_(clock) {}

    // A new mode counts from the next call on.
    void set_mode(PointerScreen mode);
    PointerScreen mode() const { return mode_; }
    // The area for the main window `window`; `fallback` when the desktop
    // reports no monitor.
    ScreenRect area(WindowId window, const ScreenRect& fallback);

    static constexpr double kRefreshSeconds = 0.5;

  private:
    DesktopScreen& screen_;
    WindowSystem& windows_;
    Clock& clock_;
    PointerScreen mode_ = PointerScreen::window;
    std::optional<double> read_at_;
    std::optional<ScreenRect> area_;
};

}  // namespace kelmtor
