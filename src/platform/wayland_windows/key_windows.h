#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/environment.h"
#include "platform/desktop_input.h"
#include "platform/wayland_windows/desktop_bindings.h"
#include "platform/wayland_windows/forwarding_windows.h"

namespace kelmtor {

// The window keys a Wayland desktop binds by default, for the window actions
// on programs that Xwayland does not know.
struct WindowKeys {
    std::string desktop;            // "GNOME", "KDE"
    std::vector<int> minimize;      // empty: the desktop has none
    std::vector<int> maximize;
    std::vector<int> close;
    std::vector<int> show_desktop;
};

// The keys of the desktop that XDG_CURRENT_DESKTOP names, as its user's
// settings in `sources` bind them (the desktop's defaults where they say
// nothing); none for another desktop.
std::optional<WindowKeys> window_keys_of(const EnvironmentReader& environment,
                                         const BindingSources& sources = {});

// "Super+H" (GNOME), "Meta+PgDown" (KDE): keys as the desktop names them;
// "none" for none.
std::string window_keys_label(const WindowKeys& keys, const std::vector<int>& combination);

// A Wayland session seen through Xwayland: the X11 programs' windows are the
// X11 desktop's; while a Wayland program has the focus, the foreground window
// is `kFocused`, which the desktop's own window keys minimise, maximise and
// close. Which program it is, nobody here can tell.
class KeyWindows final : public ForwardingWindows {
  public:
    // The window of the Wayland program that has the focus.
    static constexpr WindowId kFocused = WindowId{1} << 49;

    // `input` presses the keys; it lives as long as this.
    KeyWindows(std::shared_ptr<WindowSystem> base, std::shared_ptr<DesktopInput> input,
               WindowKeys keys)
        : ForwardingWindows(std::move(base)), input_(std::move(input)), keys_(std::move(keys)) {}

    WindowId foreground_window() override;
    std::optional<std::string> window_title(WindowId window) override;
    bool is_minimized(WindowId window) override;
    bool minimize(WindowId window) override;
    bool maximize(WindowId window) override;
    bool restore(WindowId window) override;
    bool request_close(WindowId window) override;
    bool knows_foreground_program() override { return false; }
    // The desktop's key for it, where one is bound.
    bool show_desktop() override;

  private:
    bool press(const std::vector<int>& keys);

    std::shared_ptr<DesktopInput> input_;
    WindowKeys keys_;
};

}  // namespace kelmtor
