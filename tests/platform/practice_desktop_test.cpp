// Practice mode's desktop: what reaches the real desktop, and the sentences
// that tell what would have.
#include "platform/practice_desktop.h"

#include <gtest/gtest.h>

#include <functional>

#include "platform/recording_desktop.h"

namespace kelmtor {
namespace {

using Lines = std::vector<std::string>;

struct Rig {
    Rig() {
        real.add_window(7, "Notes - Editor");
        practice.set_reporter([this](const std::string& s) { said.push_back(s); });
    }
    RecordingDesktop real;
    PracticeDesktop practice{real};
    Lines said;
};

struct PracticeCase {
    const char* name;
    std::function<void(Desktop&)> calls;
    Lines said;
};

class InPractice : public ::testing::TestWithParam<PracticeCase> {};

// In practice mode nothing of it reaches the real desktop; each change is told.
TEST_P(InPractice, NothingReachesTheDesktopAndEachChangeIsTold) {
    Rig rig;
    rig.practice.set_practice(true);
    GetParam().calls(rig.practice);
    rig.practice.flush();
    EXPECT_EQ(rig.said, GetParam().said);
    EXPECT_TRUE(rig.real.events().empty()) << rig.real.events().front();
    EXPECT_FALSE(rig.practice.recorded().empty());
}

// However long practice runs, it keeps only its last calls: what it shows is
// told as it happens.
TEST(PracticeDesktop, KeepsOnlyItsLastCalls) {
    Rig rig;
    rig.practice.set_practice(true);
    for (int i = 0; i < 100000; ++i) rig.practice.input().set_cursor_pos(i % 1920, i % 1080);
    const Lines kept = rig.practice.recorded();
    EXPECT_EQ(kept.size(), PracticeDesktop::kKeptCalls);
    EXPECT_EQ(kept.back(),
              "cursor " + std::to_string(99999 % 1920) + " " + std::to_string(99999 % 1080))
        << "the newest call is kept";
}

const auto press = [](Desktop& d, int code) {
    d.input().key_event(code, true);
    d.input().key_event(code, false);
};

INSTANTIATE_TEST_SUITE_P(
    Table, InPractice,
    ::testing::Values(
        PracticeCase{"combination",
                     [](Desktop& d) {
                         d.input().key_combination({vk::ctrl, vk::v});
                     },
                     {"would press Ctrl+V"}},
        // The window switcher's keys: one chord, its modifiers untold.
        PracticeCase{"chord_of_key_events",
                     [](Desktop& d) {
                         d.input().key_event(vk::ctrl, true);
                         d.input().key_event(vk::alt, true);
                         press(d, vk::tab);
                         d.input().key_event(vk::alt, false);
                         d.input().key_event(vk::ctrl, false);
                     },
                     {"would press Ctrl+Alt+Tab"}},
        // The other hand holds Alt; the pointer moves, then a Tab goes with Alt held.
        PracticeCase{"held_modifier",
                     [](Desktop& d) {
                         d.input().key_event(vk::alt, true);
                         d.input().set_cursor_pos(10, 10);
                         press(d, vk::tab);
                         d.input().key_combination({vk::ctrl, vk::c});
                         d.input().mouse_button(MouseButton::left, true);
                         d.input().key_event(vk::alt, false);
                     },
                     {"would hold Alt", "would press Alt+Tab", "would press Alt+Ctrl+C",
                      "would press the left button with Alt held", "would release Alt"}},
        // Show the desktop while the other hand holds Shift: it lets go first.
        PracticeCase{
            "shift_lifted_around_a_chord",
            [](Desktop& d) {
                d.input().key_event(vk::shift, true);
                d.input().set_cursor_pos(1, 1);
                d.input().key_event(vk::shift, false);
                d.input().key_event(vk::win, true);
                press(d, vk::d);
                d.input().key_event(vk::win, false);
                d.input().key_event(vk::shift, true);
            },
            {"would hold Shift", "would release Shift", "would press Win+D", "would hold Shift"}},
        PracticeCase{"buttons_and_wheels",
                     [](Desktop& d) {
                         d.input().mouse_button(MouseButton::left, true);
                         d.input().mouse_button(MouseButton::left, false);
                         d.input().mouse_button(MouseButton::right, true);
                         d.input().mouse_button(MouseButton::right, false);
                         d.input().scroll(-60);
                         d.input().scroll_horizontal(99);
                         d.input().move_pointer_relative(1, 0);
                     },
                     {"would press the left button", "would release the left button",
                      "would right-click", "would scroll down 60", "would scroll right 99"}},
        PracticeCase{"windows_and_clipboard",
                     [](Desktop& d) {
                         d.windows().minimize(7);
                         d.windows().maximize(7);
                         d.windows().request_close(0);
                         d.windows().activate(7);
                         d.session().set_clipboard_image({});
                     },
                     {"would minimise \u201cNotes - Editor\u201d",
                      "would maximise \u201cNotes - Editor\u201d", "would close the active window",
                      "would put the screenshot on the clipboard"}}),
    [](const auto& info) { return std::string(info.param.name); });

// Out of practice mode every call goes to the real desktop, untold; looking
// at the desktop and the program's own window always do.
TEST(PracticeDesktop, OutOfPracticeEverythingGoesThrough) {
    Rig rig;
    rig.practice.key_combination({vk::ctrl, vk::v});
    rig.practice.minimize(7);
    rig.practice.set_cursor_pos(3, 4);
    EXPECT_EQ(rig.real.events(), (Lines{"combo ctrl v", "minimize 7", "cursor 3 4"}));
    EXPECT_TRUE(rig.said.empty());
    EXPECT_FALSE(rig.practice.practising());

    rig.practice.set_practice(true);
    EXPECT_TRUE(rig.practice.practising());
    rig.real.clear_events();
    rig.real.set_foreground(7);
    EXPECT_EQ(rig.practice.foreground_window(), 7u);
    EXPECT_EQ(rig.practice.window_title(7), "Notes - Editor");
    rig.practice.set_opacity(9, 0.5);
    rig.practice.set_always_on_top(9, true);
    EXPECT_EQ(rig.real.events().size(), 2u) << "the program's own window still changes";
}

// Switching into practice lets go of what the real desktop holds; switching
// out again sends nothing more to it.
TEST(PracticeDesktop, SwitchingInLetsGoOfHeldKeysAndButtons) {
    Rig rig;
    rig.practice.key_event(vk::ctrl, true);
    rig.practice.mouse_button(MouseButton::left, true);
    rig.real.clear_events();
    rig.practice.set_practice(true);
    EXPECT_EQ(rig.real.events(), (Lines{"key ctrl up", "button left up"}));
    rig.practice.key_event(vk::alt, true);
    rig.practice.set_practice(false);
    rig.practice.flush();
    EXPECT_TRUE(rig.said.empty()) << rig.said.front();
    EXPECT_EQ(rig.real.events().size(), 2u);
}

}  // namespace
}  // namespace kelmtor
