#pragma once

#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/wayland_windows/forwarding_windows.h"
#include "platform/wayland_windows/sway_ipc.h"

namespace kelmtor {

// The windows of a sway session through sway's IPC: the foreground window and
// its title whatever program it belongs to (Wayland or X11), and minimise
// (to the scratchpad), maximise (full screen), restore, close and focus. An
// X11 program's window keeps its X window id; a Wayland program's gets an id
// of its own from sway's container id. Everything else is the X11 window system's.
class SwayWindows final : public ForwardingWindows {
  public:
    // The bit that marks the id of a window sway knows by its container only.
    static constexpr WindowId kContainerBit = WindowId{1} << 48;

    SwayWindows(std::shared_ptr<WindowSystem> base, std::unique_ptr<SwayIpc> ipc)
        : ForwardingWindows(std::move(base)), ipc_(std::move(ipc)) {}

    WindowId foreground_window() override;
    std::optional<std::string> window_title(WindowId window) override;
    bool is_minimized(WindowId window) override;
    bool minimize(WindowId window) override;
    bool maximize(WindowId window) override;
    bool restore(WindowId window) override;
    bool request_close(WindowId window) override;
    bool activate(WindowId window) override;
    bool knows_foreground_program() override { return true; }
    // sway has no desktop of its own to show: each monitor goes to an empty
    // workspace, "Desktop (OUTPUT)", and the next call takes each back to the
    // workspace it showed, the focus to the one that had it.
    bool show_desktop() override;
    // sway binds no Alt+Tab: the window before the focused one in sway's own
    // focus order (the focused workspace's first, then the other workspaces').
    bool focus_previous_window(bool backwards, WindowId passed_over) override;

    // The name of the empty workspace that shows the desktop on `output`.
    static std::string desktop_workspace(const std::string& output);

  private:
    struct View {
        long container = 0;
        WindowId id = 0;
        std::string title;
        bool focused = false;
        bool in_scratchpad = false;  // minimised
        bool fullscreen = false;
    };
    std::optional<View> find(WindowId window);
    std::optional<View> focused();
    bool run(const View& view, const std::string& commands);

    std::mutex mutex_;
    std::unique_ptr<SwayIpc> ipc_;
    // While the desktop shows: the workspace each monitor showed before
    // (output, workspace), the focused one last.
    std::vector<std::pair<std::string, std::string>> shown_before_;
};

}  // namespace kelmtor
