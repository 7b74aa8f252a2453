#pragma once

// Which input backend a Linux desktop session gets. In an X11 session the
// X server's own (XTest). In a Wayland session the X server (Xwayland)
// reaches X11 programs only; so there the compositor's virtual pointer and
// keyboard come first where it offers them (wlroots desktops), then the
// kernel's virtual devices (every compositor, where /dev/uinput opens), and
// only then the X server, with a word to the user on what to do.

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "core/environment.h"
#include "platform/desktop.h"
#include "platform/desktop_input.h"

namespace kelmtor {

enum class InputBackend { x11, uinput, wayland };

// "x11", "uinput", "wayland".
std::string_view input_backend_name(InputBackend backend);
// What it goes through, for the log: "the X server (XTest)", ...
std::string input_backend_description(InputBackend backend);

// The setting `input_backend`: "auto" (empty: the session decides), "x11",
// "uinput" or "wayland"; any other text is not a setting.
struct InputBackendSetting {
    std::optional<InputBackend> forced;  // none: automatic
};
std::optional<InputBackendSetting> parse_input_backend(std::string_view text);

// Makes a backend's devices; null, with the reason in `error`, when it cannot.
using InputOpener = std::function<std::unique_ptr<DesktopInput>(std::string* error)>;

struct InputOpeners {
    InputOpener wayland;
    InputOpener uinput;
};

struct ChosenInput {
    InputBackend backend = InputBackend::x11;
    // The backend's devices; null for the X server's own input.
    std::unique_ptr<DesktopInput> input;
    // For the log: which backend, and why the ones before it were passed over.
    std::string log_line;
    // When the pointer and the keys reach fewer programs than the session has,
    // what the user should do, in words for a message box and the status
    // line; empty otherwise.
    std::string warning;
    // Whether the warning deserves a message box: not when the user chose
    // the X server in the settings.
    bool warn_in_box = false;
};

ChosenInput choose_input(const InputBackendSetting& setting, bool wayland_session,
                         const InputOpeners& openers);

// The choice for this session with the real backends: the setting's text
// (`input_backend`; unknown text counts as "auto"), the session from
// `environment`, and the desktop's monitors for where the pointer may go.
ChosenInput choose_session_input(const std::string& setting, Desktop& desktop,
                                 const EnvironmentReader& environment);

}  // namespace kelmtor
