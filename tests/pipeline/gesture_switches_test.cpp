// Gestures switched off and bound to other chords in the settings file, run
// through the whole dispatcher against the recording desktop: a switched-off
// gesture sends nothing, a rebound one sends its chord, the rest is unchanged.
#include <gtest/gtest.h>

#include <fstream>

#include "core/config_manager.h"
#include "support/dispatch_rig.h"
#include "support/fixed_hardware.h"
#include "support/poses.h"
#include "support/temp_dir.h"

namespace kelmtor {
namespace {

using namespace test;
using namespace test::poses;
using Lines = std::vector<std::string>;

// One of each kind of handler: the pointer hand's held shortcuts, a global
// gesture, the state machine, the cursor's clicks and the other hand's modifiers.
void script(DispatchRig& rig) {
    const auto rest = [&] { rig.passes(20, {seen_right(pointing())}); };
    rig.passes(15, {seen_right(v_sign())});  // paste
    rest();
    rig.passes(15, {seen_right(pinky_only())});  // escape
    rest();
    rig.passes(5, {seen_right(play_pause())});  // media play/pause
    rest();
    rig.pass({seen_right(spider_man().rotate(180))});  // space
    rest();
    rig.passes(2, {seen_right(pointer())});  // a left click
    rest();
    rig.pass({seen_left(alt_l()), seen_right(pointing())});  // Alt held by the other hand
    rig.pass({seen_right(pointing())});                      // and let go
}

const Lines kDefault{"combo ctrl v",   "combo esc",    "key playpause down", "key playpause up",
                     "key space down", "key space up", "button left down",   "button left up",
                     "key alt down",   "key alt up"};

Lines without(Lines lines, const Lines& gone) {
    for (const auto& g : gone) lines.erase(std::find(lines.begin(), lines.end(), g));
    return lines;
}
Lines replaced(Lines lines, const std::string& from, const Lines& to) {
    const auto at = std::find(lines.begin(), lines.end(), from);
    const auto pos = lines.erase(at);
    lines.insert(pos, to.begin(), to.end());
    return lines;
}

struct SwitchCase {
    const char* name;
    const char* gestures;  // the file's [gestures] section; nullptr: none
    Lines input;
    int error_lines;
};

class GestureSwitches : public ::testing::TestWithParam<SwitchCase> {};

TEST_P(GestureSwitches, ReachTheDesktopAsTheSettingsSay) {
    const auto& c = GetParam();
    TempDir dir;
    {
        std::ofstream file(dir / "configfile.ini");
        file << "[settings]\ntwo_hand_mode = 1\n";
        if (c.gestures) file << "[gestures]\n" << c.gestures;
    }
    FixedHardware hardware;
    ConfigManager config(dir.path(), hardware, [](const std::string&) {});
    DispatchRig rig;
    Lines errors;
    rig.dispatcher.set_bindings(GestureBindings::from_entries(
        config.values()->gestures, [&](const std::string& line) { errors.push_back(line); }));
    script(rig);
    EXPECT_EQ(rig.input(), c.input);
    EXPECT_EQ(static_cast<int>(errors.size()), c.error_lines);
}

INSTANTIATE_TEST_SUITE_P(
    Table, GestureSwitches,
    ::testing::Values(
        SwitchCase{"missing_section", nullptr, kDefault, 0},
        SwitchCase{"empty_section", "", kDefault, 0},
        SwitchCase{"escape_off", "escape = off\n", without(kDefault, {"combo esc"}), 0},
        SwitchCase{"paste_rebound", "paste = ctrl+shift+v\n",
                   replaced(kDefault, "combo ctrl v", {"combo ctrl shift v"}), 0},
        SwitchCase{"space_rebound", "space = f5\n",
                   replaced(replaced(kDefault, "key space down", {"key f5 down"}), "key space up",
                            {"key f5 up"}),
                   0},
        SwitchCase{"unreadable_entry", "escape = ctrl+banana\nplay_pause = perhaps\n", kDefault, 2},
        SwitchCase{"clicks_media_and_alt_off",
                   "left_click = off\nplay_pause = 0\nmodifier_alt = off\n",
                   without(kDefault, {"key playpause down", "key playpause up", "button left down",
                                      "button left up", "key alt down", "key alt up"}),
                   0}),
    [](const auto& info) { return std::string(info.param.name); });

// Switched off, a shortcut still holds the cursor still and names its pose,
// but writes no message and does not glow.
TEST(GestureSwitches, AnOffShortcutIsSeenButSilent) {
    DispatchRig rig;
    GestureBindings b;
    b.set_on(GestureId::paste, false);
    rig.dispatcher.set_bindings(b);
    rig.passes(20, {seen_right(v_sign())});
    EXPECT_TRUE(rig.input().empty());
    EXPECT_TRUE(rig.messages().empty());
    EXPECT_TRUE(rig.host.glows.empty());
    EXPECT_EQ(rig.dispatcher.current_gesture_name(), "V-Sign (Paste)");
    for (const auto& e : rig.desktop.events()) EXPECT_NE(e.rfind("cursor", 0), 0u) << e;
}

// The rebound shortcut's console message names the chord it sent.
TEST(GestureSwitches, TheMessageNamesTheReboundChord) {
    DispatchRig rig;
    GestureBindings b;
    b.set_chord(GestureId::copy, *parse_key_chord("alt+c"));
    rig.dispatcher.set_bindings(b);
    rig.passes(15, {seen_right(pinky_ring_v())});
    EXPECT_EQ(rig.messages(), (Lines{"Copy (Alt+C)"}));
    EXPECT_EQ(rig.input(), (Lines{"combo alt c"}));
}

}  // namespace
}  // namespace kelmtor
