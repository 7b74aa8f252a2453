/*
 * Decides which backend moves the pointer and presses keys, and words the outcome for the log and
 * the user. choose_session_input() turns the setting's text, the environment and the desktop into
 * plain arguments for choose_input(), which tries backends through opener functions and so needs
 * no real devices itself. The X server is the fallback throughout: it needs no opener, and the
 * result names it unless an opener delivers an input.
 */
#include "platform/input_choice.h"

#include "platform/desktop_session.h"

namespace kelmtor {
namespace {

constexpr const char* kAccessAdvice =
    "To reach every program: install Kelmtor's Debian package, or add its udev rule for "
    "/dev/uinput yourself, then log out and in again. Or log in to an X11 session (on the login "
    "screen, for example \"GNOME on Xorg\" under the gear button).";

}  // namespace

std::string_view input_backend_name(InputBackend backend) {
    switch (backend) {
        case InputBackend::uinput:
            return "uinput";
        case InputBackend::wayland:
            return "wayland";
        case InputBackend::x11:
            // The return after the switch serves x11 and also gives a value outside the
            // enumerators a defined result.
            break;
    }
    return "x11";
}

std::string input_backend_description(InputBackend backend) {
    switch (backend) {
        case InputBackend::uinput:
            return "the kernel's virtual input devices (uinput)";
        case InputBackend::wayland:
            return "the compositor's virtual pointer and keyboard (wlroots protocols)";
        case InputBackend::x11:
            break;
    }
    return "the X server (XTest)";
}

// Two kinds of empty must be kept apart: a setting with nothing forced means automatic, while
// nullopt means the text is not a setting. The comparison is exact, so "auto" is accepted and
// "Auto" gives nullopt.
std::optional<InputBackendSetting> parse_input_backend(std::string_view text) {
    if (text.empty() || text == "auto") return InputBackendSetting{};
    for (InputBackend b : {InputBackend::x11, InputBackend::uinput, InputBackend::wayland})
        if (text == input_backend_name(b)) return InputBackendSetting{b};
    return std::nullopt;
}

ChosenInput choose_input(const InputBackendSetting& setting, bool wayland_session,
                         const InputOpeners& openers) {
    ChosenInput chosen;
    std::string passed_over;  // "; passed over: ..." for the log
    // Tries one backend. Only success changes `chosen`; a failure adds its reason to passed_over
    // and leaves the backend at its x11 default, which the log line below relies on. It must not
    // be called for x11, which would end up at the uinput opener.
    const auto attempt = [&](InputBackend backend) {
        const InputOpener& open = backend == InputBackend::wayland ? openers.wayland
                                                                   : openers.uinput;
        std::string error;
        // An empty opener counts as a failed one. Two openers that fail without a reason leave
        // "wayland: not available; uinput: not available" in passed_over.
        auto input = open ? open(&error) : nullptr;
        if (input) {
            chosen.backend = backend;
            chosen.input = std::move(input);
            return true;
        }
        if (error.empty()) error = "not available";
        passed_over += std::string(passed_over.empty() ? "" : "; ") +
                       std::string(input_backend_name(backend)) + ": " + error;
        return false;
    };

    bool found = false;
    if (setting.forced == InputBackend::x11) {
        found = true;
    } else if (setting.forced) {
        found = attempt(*setting.forced);
    } else if (wayland_session) {
        // The || stops at the first success, so uinput is not opened once the compositor's devices
        // are there.
        found = attempt(InputBackend::wayland) || attempt(InputBackend::uinput);
    } else {
        found = true;
    }

    chosen.log_line = "Input through " + input_backend_description(chosen.backend);
    if (setting.forced) chosen.log_line += " (input_backend = " + std::string(input_backend_name(*setting.forced)) + ")";
    if (!passed_over.empty()) chosen.log_line += "; passed over: " + passed_over;

    // A forced backend that fails is not replaced by the other virtual one: input falls back to
    // the X server and the warning names the setting. With nothing forced, `found` can be false
    // only in a Wayland session, so the next branch may speak of one without checking.
    if (!found && setting.forced) {
        chosen.warning = "The setting input_backend = " +
                         std::string(input_backend_name(*setting.forced)) +
                         " cannot be used here (" + passed_over +
                         "), so Kelmtor moves the pointer and presses keys through the X server" +
                         (wayland_session ? ", which reaches X11 programs only in this Wayland "
                                            "session. "
                                          : ". ") +
                         "Set input_backend = auto in configfile.ini to let Kelmtor choose.";
    } else if (!found) {
        chosen.warning = std::string(
                             "In this Wayland session Kelmtor's pointer and keys reach only X11 "
                             "programs (those that run under Xwayland): the desktop offers Kelmtor "
                             "no virtual pointer and keyboard, and it may not make input devices "
                             "(/dev/uinput). ") +
                         kAccessAdvice;
    }
    chosen.warn_in_box = !found;
    // Within a Wayland session, x11 counts as found only when the setting forced it. The user
    // chose that limit, so there is a warning text but warn_in_box stays false.
    if (found && wayland_session && chosen.backend == InputBackend::x11) {
        chosen.warning =
            "input_backend = x11 in this Wayland session: the pointer and the keys reach X11 "
            "programs only (those that run under Xwayland).";
    }
    return chosen;
}

ChosenInput choose_session_input(const std::string& setting, Desktop& desktop,
                                 const EnvironmentReader& environment) {
    const auto opener = [&desktop](InputBackend backend) {
        // The backend's name is copied into the opener, but the desktop is held by reference. That
        // suffices because the openers are used only during the choose_input() call below.
        return [&desktop, name = std::string(input_backend_name(backend))](std::string* error) {
            return open_input_backend(name, desktop, error);
        };
    };
    const InputOpeners openers{.wayland = opener(InputBackend::wayland),
                               .uinput = opener(InputBackend::uinput)};
    return choose_input(parse_input_backend(setting).value_or(InputBackendSetting{}),
                        is_wayland_session(environment), openers);
}

}  // namespace kelmtor
