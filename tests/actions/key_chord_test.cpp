// Key chords as the settings file writes them: reading, writing, labels.
#include "actions/key_chord.h"

#include <gtest/gtest.h>

#include "platform/desktop_input.h"

namespace kelmtor {
namespace {

struct ChordCase {
    const char* text;
    std::vector<int> keys;  // empty: not a chord
    const char* written;    // as a save writes it back
    const char* label;
};

class Chords : public ::testing::TestWithParam<ChordCase> {};

TEST_P(Chords, ReadWrittenAndLabelled) {
    const auto& c = GetParam();
    const auto chord = parse_key_chord(c.text);
    if (c.keys.empty()) {
        EXPECT_FALSE(chord.has_value()) << c.text;
        return;
    }
    ASSERT_TRUE(chord.has_value()) << c.text;
    EXPECT_EQ(chord->keys, c.keys);
    EXPECT_EQ(key_chord_text(*chord), c.written);
    EXPECT_EQ(key_chord_label(*chord), c.label);
    EXPECT_EQ(parse_key_chord(key_chord_text(*chord)), chord) << "written text reads back";
}

INSTANTIATE_TEST_SUITE_P(
    Table, Chords,
    ::testing::Values(
        ChordCase{"ctrl+v", {vk::ctrl, vk::v}, "ctrl+v", "Ctrl+V"},
        ChordCase{"Ctrl + Shift + V", {vk::ctrl, vk::shift, vk::v}, "ctrl+shift+v", "Ctrl+Shift+V"},
        ChordCase{"esc", {vk::escape}, "esc", "Esc"},
        ChordCase{"Escape", {vk::escape}, "esc", "Esc"},
        ChordCase{"win+d", {vk::win, vk::d}, "win+d", "Win+D"},
        ChordCase{"super+d", {vk::win, vk::d}, "win+d", "Win+D"},
        ChordCase{"control+alt+delete",
                  {vk::ctrl, vk::alt, vk::del},
                  "ctrl+alt+delete",
                  "Ctrl+Alt+Delete"},
        ChordCase{"playpause", {vk::media_play_pause}, "playpause", "Play/Pause"},
        ChordCase{"F12", {vk::f1 + 11}, "f12", "F12"},
        ChordCase{"shift+5", {vk::shift, '5'}, "shift+5", "Shift+5"},
        ChordCase{"alt+pgdn", {vk::alt, vk::page_down}, "alt+pagedown", "Alt+PageDown"},
        ChordCase{"win", {vk::win}, "win", "Win"},
        ChordCase{"ctrl+banana", {}, "", ""},  // unknown name
        ChordCase{"", {}, "", ""}, ChordCase{"ctrl+", {}, "", ""}, ChordCase{"ctrl++v", {}, "", ""},
        ChordCase{"v+ctrl", {}, "", ""},      // a key other than a modifier must come last
        ChordCase{"a+b", {}, "", ""},         // only one such key
        ChordCase{"ctrl+ctrl+v", {}, "", ""}  // a key named twice
        ));

}  // namespace
}  // namespace kelmtor
