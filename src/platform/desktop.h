#pragma once

// The desktop as the program acts on it, in four roles: input (the pointer,
// the buttons, the wheels and the keys), the window system (the windows of
// other programs and the program's own), the screen (its size, its monitors,
// a picture of it) and the session services (the clipboard, a global hot key
// and the power request). A desktop is a bundle of the four, and each role
// may come from another backend: the window systems (X11, Win32) play all
// four, an input backend the input alone. A recording fake and the practice
// stand-in play them for tests and practice mode. Every operation reports
// failure with a false (or empty) result; none throws, none blocks for more
// than a few milliseconds.

#include <memory>
#include <string>
#include <vector>

#include "platform/desktop_input.h"
#include "platform/desktop_screen.h"
#include "platform/session_services.h"
#include "platform/window_system.h"

namespace kelmtor {

class Desktop {
  public:
    // The four roles, each kept as long as a desktop holds it.
    Desktop(std::shared_ptr<DesktopInput> input, std::shared_ptr<WindowSystem> windows,
            std::shared_ptr<DesktopScreen> screen, std::shared_ptr<SessionServices> session);
    virtual ~Desktop() = default;
    Desktop(const Desktop&) = default;
    Desktop& operator=(const Desktop&) = default;

    DesktopInput& input() const { return *input_; }
    WindowSystem& windows() const { return *windows_; }
    DesktopScreen& screen() const { return *screen_; }
    SessionServices& session() const { return *session_; }

    // True while the calls that would change the desktop only stand in for
    // it (practice mode): the program then writes no files for the user either.
    virtual bool practising() const { return false; }

  protected:
    // A desktop that plays its roles itself, or borrows them from one that
    // outlives it: the roles are not kept alive by it.
    Desktop(DesktopInput& input, WindowSystem& windows, DesktopScreen& screen,
            SessionServices& session);

  private:
    // The input goes first: it may still ask the screen where the pointer may go.
    std::shared_ptr<WindowSystem> windows_;
    std::shared_ptr<DesktopScreen> screen_;
    std::shared_ptr<SessionServices> session_;
    std::shared_ptr<DesktopInput> input_;
};

// `desktop` with its input from another backend: the other roles stay its
// own, and the result keeps `desktop` alive.
std::unique_ptr<Desktop> with_input(std::shared_ptr<const Desktop> desktop,
                                    std::shared_ptr<DesktopInput> input);

// The desktop of this session: the first window system of this build that
// answers (Win32 on Windows; X11 where its display answers), with its own
// input, or with the input of the backend `input_backend` names (empty, or
// the window system's own name: its own). Null when no window system answers
// or the named input backend cannot be opened; `why`, when given, then says
// why in a sentence for the user.
std::unique_ptr<Desktop> create_desktop(const std::string& input_backend = {},
                                        std::string* why = nullptr);

// The names `create_desktop` takes for an input backend: the window systems'
// own first, then the backends of input only.
std::vector<std::string> input_backend_names();

// The input of the backend for input only that `name` names, for `desktop`
// (whose screen tells where the pointer may go, and which must outlive it);
// null, with `why` (the backend's own words), when it has none by that name
// or it cannot be opened.
std::unique_ptr<DesktopInput> open_input_backend(const std::string& name, const Desktop& desktop,
                                                 std::string* why = nullptr);

}  // namespace kelmtor
