/*
 * Checks the desktop that writes calls down as text, which other tests read back through events().
 * The first test compares the whole log, so both wording and order count; the second sets up
 * windows and failures by hand and checks what the queries then answer.
 */
#include "platform/recording_desktop.h"

#include <gtest/gtest.h>

namespace kelmtor {
namespace {

TEST(RecordingDesktop, RecordsCallsInOrderAndReleasesWhatIsHeld) {
    RecordingDesktop d;
    d.key_event(vk::ctrl, true);
    d.key_combination({vk::ctrl, vk::v});
    d.mouse_button(MouseButton::left, true);
    d.scroll(-60);
    d.scroll_horizontal(99);
    d.key_event(vk::media_play_pause, true);
    // Keys are let go first, in the order they went down, then the button. The combination leaves
    // nothing held, so no "key v up" follows.
    d.release_held_input();
    EXPECT_EQ(d.events(),
              (std::vector<std::string>{"key ctrl down", "combo ctrl v", "button left down",
                                        "wheel -60", "hwheel 99", "key playpause down",
                                        "key ctrl up", "key playpause up", "button left up"}));
}

TEST(RecordingDesktop, ScriptedWindowsAndFailures) {
    RecordingDesktop d;
    d.add_window(1, "Kelmtor Gesture Controller");
    d.add_window(2, "Document - Editor");
    d.set_stacking({1, 2});
    d.set_foreground(2);
    EXPECT_EQ(d.foreground_window(), 2u);
    EXPECT_EQ(d.window_title(2), "Document - Editor");
    EXPECT_EQ(d.windows_below(1), std::vector<WindowId>{2});
    EXPECT_TRUE(d.minimize(2));
    EXPECT_TRUE(d.is_minimized(2));
    EXPECT_TRUE(d.maximize(2));
    EXPECT_FALSE(d.is_minimized(2));
    d.fail("key");
    EXPECT_FALSE(d.key_event(vk::enter, true));
    d.fail("title");
    EXPECT_FALSE(d.window_title(2).has_value());
    int fired = 0;
    EXPECT_EQ(d.register_hot_key([&] { ++fired; }), HotKeyStatus::registered);
    d.press_hot_key();
    EXPECT_EQ(fired, 1);
}

}  // namespace
}  // namespace kelmtor
