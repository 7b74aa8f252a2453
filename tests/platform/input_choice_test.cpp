/*
 * Checks how choose_input picks an input backend from the parsed setting, the session type and two
 * openers that succeed or fail on demand. The openers log their names into a list, so a row can
 * require both the backend chosen and the exact attempts leading to it. The same run checks the
 * warning, the box flag and the log line. A separate test covers which setting words parse at all.
 */
#include "platform/input_choice.h"

#include <gtest/gtest.h>


namespace kelmtor {
namespace {

// Stands for an opened backend: the tests look only at whether the pointer is null, so no call
// needs an effect.
struct NoInput final : DesktopInput {
    bool set_cursor_pos(int, int) override { return true; }
    bool move_pointer_relative(int, int) override { return true; }
    bool key_event(int, bool) override { return true; }
    bool key_combination(const std::vector<int>&) override { return true; }
    bool mouse_button(MouseButton, bool) override { return true; }
    bool scroll(int) override { return true; }
    bool scroll_horizontal(int) override { return true; }
    void release_held_input() override {}
};

struct ChoiceCase {
    const char* name;
    const char* setting;
    bool wayland_session;
    bool wayland_opens;
    bool uinput_opens;
    InputBackend chosen;
    // Exact order of opener calls; an empty list means no opener may be called, even one that
    // would succeed.
    std::vector<std::string> tried;
    // Words the warning holds; none: no warning.
    std::vector<std::string> warning;
};

class InputChoice : public ::testing::TestWithParam<ChoiceCase> {};

TEST_P(InputChoice, TriesTheBackendsOfTheSessionInOrderAndSaysWhatToDo) {
    const ChoiceCase& c = GetParam();
    std::vector<std::string> tried;
    // The returned lambda outlives this call, so it copies name, opens and why; tried is shared by
    // reference, so that both openers append to one list.
    const auto opener = [&](const char* name, bool opens, const char* why) -> InputOpener {
        return [&tried, name, opens, why](std::string* error) -> std::unique_ptr<DesktopInput> {
            tried.push_back(name);
            if (opens) return std::make_unique<NoInput>();
            *error = why;
            return nullptr;
        };
    };
    const auto setting = parse_input_backend(c.setting);
    // Stops the test here on a word that does not parse, since the setting is dereferenced below.
    ASSERT_TRUE(setting);
    const ChosenInput chosen = choose_input(
        *setting, c.wayland_session,
        {.wayland = opener("wayland", c.wayland_opens, "the Wayland compositor offers no "
                                                       "zwlr_virtual_pointer_manager_v1"),
         .uinput = opener("uinput", c.uinput_opens, "/dev/uinput: Permission denied")});
    EXPECT_EQ(chosen.backend, c.chosen);
    EXPECT_EQ(tried, c.tried);
    // X11 is the choice that comes with a null input; the other two must hand over the object
    // their opener made.
    EXPECT_EQ(chosen.input != nullptr, c.chosen != InputBackend::x11);
    EXPECT_NE(chosen.log_line.find(input_backend_description(c.chosen)), std::string::npos)
        << chosen.log_line;
    // An empty word list would make the loop below check nothing, so the absence of a warning
    // needs its own check.
    if (c.warning.empty()) {
        EXPECT_EQ(chosen.warning, "");
    }
    // A box only when the session's programs cannot all be reached against
    // the user's wish.
    EXPECT_EQ(chosen.warn_in_box, !c.warning.empty() && std::string(c.setting) != "x11");
    for (const std::string& words : c.warning)
        EXPECT_NE(chosen.warning.find(words), std::string::npos) << chosen.warning;
    // What was passed over, and why, goes to the log.
    for (const std::string& name : tried)
        if (name != input_backend_name(c.chosen)) {
            // In WaylandFallsBackToUinput, tried is wayland then uinput: the log must hold
            // "wayland: ", and uinput is skipped as the one chosen.
            EXPECT_NE(chosen.log_line.find(name + ": "), std::string::npos) << chosen.log_line;
        }
}

const std::vector<std::string> kWhatToDo{"reach only X11 programs", "Debian package",
                                         "udev rule", "log out and in again", "X11 session"};

// A set backend gets no second candidate: with "wayland" set and failing, uinput would open, yet
// tried stays at wayland alone and the choice is x11. Under "auto" the same failure goes on to
// uinput.
INSTANTIATE_TEST_SUITE_P(
    Sessions, InputChoice,
    ::testing::Values(
        ChoiceCase{"X11SessionKeepsXTest", "auto", false, true, true, InputBackend::x11, {}, {}},
        ChoiceCase{"WaylandPrefersTheCompositorsProtocols", "auto", true, true, true,
                   InputBackend::wayland, {"wayland"}, {}},
        ChoiceCase{"WaylandFallsBackToUinput", "", true, false, true, InputBackend::uinput,
                   {"wayland", "uinput"}, {}},
        ChoiceCase{"WaylandWithNeitherTellsWhatToDo", "auto", true, false, false, InputBackend::x11,
                   {"wayland", "uinput"}, kWhatToDo},
        ChoiceCase{"UinputAsSetWorksInX11Too", "uinput", false, true, true, InputBackend::uinput,
                   {"uinput"}, {}},
        ChoiceCase{"ASetBackendThatFailsFallsBackToX11AndSaysSo", "wayland", true, false, true,
                   InputBackend::x11, {"wayland"},
                   {"input_backend = wayland", "zwlr_virtual_pointer_manager_v1",
                    "X11 programs only", "input_backend = auto"}},
        ChoiceCase{"X11AsSetInWaylandReachesX11ProgramsOnly", "x11", true, true, true,
                   InputBackend::x11, {}, {"input_backend = x11", "X11 programs only"}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(InputChoice, TheSettingsWords) {
    // Both words parse but force nothing, which differs from a word that fails to parse.
    for (const char* text : {"", "auto"}) {
        const auto s = parse_input_backend(text);
        ASSERT_TRUE(s) << text;
        EXPECT_FALSE(s->forced) << text;
    }
    EXPECT_EQ(parse_input_backend("x11")->forced, InputBackend::x11);
    EXPECT_EQ(parse_input_backend("uinput")->forced, InputBackend::uinput);
    EXPECT_EQ(parse_input_backend("wayland")->forced, InputBackend::wayland);
    // Matching is exact: a capital letter or a leading space is enough to be refused.
    for (const char* text : {"Wayland", "xtest", "libei", " auto"})
        EXPECT_FALSE(parse_input_backend(text)) << text;
}

}  // namespace
}  // namespace kelmtor
