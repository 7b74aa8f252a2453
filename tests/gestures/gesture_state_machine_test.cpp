// Scripted frame sequences through the gesture state machine, against the
// recording desktop: the exact keys and wheel turns each sequence sends.
#include "gestures/gesture_state_machine.h"

#include <gtest/gtest.h>

#include <functional>

#include "support/action_rig.h"
#include "support/poses.h"

namespace kelmtor {
namespace {

using namespace test;
using namespace test::poses;
using Lines = std::vector<std::string>;

// A shaka foreshortened (palm tilted back): wider than long, the fastest scroll.
LandmarkMap wide_shaka() {
    // Heights above and below the wrist shrink to 0.8 while widths stay: a point 100 px above it
    // ends 80 px above. Point 0 is the wrist itself and maps onto itself, so reading lm[0] while
    // the loop rewrites the map is sound.
    LandmarkMap lm = shaka().build();
    for (auto& p : lm) p.y = lm[0].y + static_cast<int>((p.y - lm[0].y) * 0.8);
    return lm;
}

// A shaka turned edge-on to the camera: the slowest scroll.
LandmarkMap edge_on_shaka() {
    return shaka().yaw(75).build();
}

// One pose held for a number of frames. The pose is a function, so the tables can name a hand
// without building it.
struct Segment {
    std::function<LandmarkMap()> pose;
    int frames;
};

// A state machine wired to the recording desktop. A fresh one starts with no cooldown running and
// no event recorded, so each test builds its own.
struct Rig {
    Rig() : profile(rig.desktop), machine(gr, rig.actions, profile) {
        rig.desktop.set_foreground(900);  // the overlay: no activation needed before a switch
    }
    // Plays the segments in order on the same machine. Nothing is reset between calls, so a second
    // run goes on from the state and cooldowns the first one left.
    void run(const std::vector<Segment>& segments, const ModifierSet& modifiers = {}) {
        rig.host.modifiers = modifiers;  // the window's set, which the switching reads
        for (const auto& s : segments) {
            // Built once per segment: the frames of a segment are identical, and only the frame
            // count moves the machine's timers.
            const LandmarkMap lm = s.pose();
            for (int i = 0; i < s.frames; ++i) machine.handle_gestures(lm, modifiers);
        }
    }
    // Counts exact matches in the whole record since the rig was made, so "key tab down" does not
    // take in the matching release.
    int count(const std::string& event) {
        int n = 0;
        for (const auto& e : rig.desktop.events()) n += e == event;
        return n;
    }
    // Members are built in this order, whatever the constructor's list says. The profile takes the
    // rig's desktop, and the machine takes the recogniser, the actions and the profile, so those
    // have to stand before it.
    GestureRecognizer gr;
    ActionRig rig;
    ProfileManager profile;
    GestureStateMachine machine;
};

// Checks the built hands against the recogniser first, so that a failing sequence points at the
// machine's timing and not at a hand that is no longer read as the pose. Horns are a Spider-Man
// with the thumb closed, which is why the same hand can serve as a tap on the open switcher.
TEST(PosesForTheStateMachine, AreWhatTheyClaim) {
    const GestureRecognizer g;
    EXPECT_TRUE(g.is_shift_modifier(wide_shaka()));
    EXPECT_TRUE(g.is_shift_modifier(edge_on_shaka()));
    EXPECT_TRUE(g.is_spider_man(horns().build()) && g.is_thumb_closed(horns().build()));
    EXPECT_TRUE(g.is_enter_curled_pose(thumb_only().build()));
    EXPECT_TRUE(g.is_open_palm_spread(open_palm().build()));
}

struct SequenceCase {
    const char* name;
    std::vector<Segment> segments;
    ModifierSet modifiers;
    const char* profile;                              // foreground title
    // Only the events listed are checked; others may be sent unnoticed. A count of 0 states that
    // the event must not occur.
    std::vector<std::pair<std::string, int>> counts;  // desktop event, times sent
};

class Sequences : public ::testing::TestWithParam<SequenceCase> {};

// The window must have its title before the profile is updated, and the profile must be settled
// before the first frame, because it decides whether a shaka turns the wheel or sends keys.
TEST_P(Sequences, SendWhatTheTimingTablesSay) {
    const auto& c = GetParam();
    Rig r;
    r.rig.desktop.add_window(900, c.profile);
    r.profile.update_profile();
    r.run(c.segments, c.modifiers);
    for (const auto& [event, times] : c.counts) EXPECT_EQ(r.count(event), times) << event;
}

// Opening the overlay sends the first Tab. After 14 frames of this pose a tap is still ignored;
// after 15 it steps, which makes two Tabs.
const auto spider = [] { return spider_man().build(); };
// What this hand does depends on what came before: shown first it is the quick switch, after the
// Spider-Man a tap. Held as a tap it steps on its 1st frame, again on its 31st and then every 3rd:
// with the opening Tab that is 2 after 30 frames, 3 after 31 and 4 after 34.
const auto tap = [] { return horns().build(); };
// A pose outside the switcher, used to let time pass. Between two showings of the horns it also
// makes the second one a new showing: after 1 frame of horns and 5 of this, 5 more of horns are
// still within the cooldown, while 10 more outlast it and switch again without another release.
const auto other = [] { return pointer().build(); };
// The fist has two uses. After the Spider-Man its 6th frame confirms the switcher. On its own it
// arms maximising once held for 11 frames; with 18 other frames after it the spread hand comes on
// the 19th and counts, with 19 it comes on the 20th and does not.
const auto closed = [] { return fist().build(); };
// Turned upside down the Spider-Man no longer opens the switcher but sends space, on its 1st frame
// and again on its 31st, so 30 frames give one and 31 give two.
const auto hanging = [] { return spider_man().rotate(180).build(); };
// The shaka as built scrolls down: the wheel turns by negative amounts. In PowerPoint it steps
// forward instead, on the 1st frame and the 16th, so 16 frames give two slides.
const auto shaka_down = [] { return shaka().build(); };
// Half a turn puts the thumb above and reverses the sign: 88 in place of -88. In PowerPoint with
// SHIFT held this hand goes forward, and in Explorer it sends Alt+Left, once in 15 frames.
const auto shaka_up = [] { return shaka().rotate(180).build(); };

// Most limits come as a pair of rows, one on the last frame before something happens and one on
// the frame it does; a changed timing constant should break just one side. With CTRL held the
// wheel amounts shrink from 99 to 19 and from 20 to 5, so no single divisor gives both. Horns with
// ALT held must also release Alt and press it once, whereas with CTRL held Ctrl is not released.
INSTANTIATE_TEST_SUITE_P(
    Frames, Sequences,
    ::testing::Values(
        // Spider-Man with the thumb out opens the switcher; taps step it.
        SequenceCase{"overlay_opens_once",
                     {{spider, 40}},
                     {},
                     "Editor",
                     {{"key tab down", 1}, {"key ctrl down", 1}}},
        SequenceCase{"tap_before_cooldown_ends",
                     {{spider, 14}, {tap, 1}},
                     {},
                     "Editor",
                     {{"key tab down", 1}}},
        SequenceCase{
            "tap_after_cooldown", {{spider, 15}, {tap, 1}}, {}, "Editor", {{"key tab down", 2}}},
        SequenceCase{"held_thumb_repeats_on_its_31st_frame_then_every_3",
                     {{spider, 15}, {tap, 30}},
                     {},
                     "Editor",
                     {{"key tab down", 2}}},
        SequenceCase{
            "held_thumb_31", {{spider, 15}, {tap, 31}}, {}, "Editor", {{"key tab down", 3}}},
        SequenceCase{
            "held_thumb_34", {{spider, 15}, {tap, 34}}, {}, "Editor", {{"key tab down", 4}}},
        // Leaving the pose: the 151st frame outside cancels, unless a fist confirms.
        SequenceCase{
            "timeout_150", {{spider, 1}, {other, 150}}, {}, "Editor", {{"key esc down", 0}}},
        SequenceCase{
            "timeout_151", {{spider, 1}, {other, 151}}, {}, "Editor", {{"key esc down", 1}}},
        SequenceCase{"fist_5", {{spider, 1}, {closed, 5}}, {}, "Editor", {{"key enter down", 0}}},
        SequenceCase{"fist_6_confirms_with_enter",
                     {{spider, 1}, {closed, 6}},
                     {},
                     "Editor",
                     {{"key enter down", 1}, {"key esc down", 0}}},
        // Horns: one quick switch per showing, by the held modifier.
        SequenceCase{"horns_quick_alt_tab",
                     {{tap, 20}},
                     {},
                     "Editor",
                     {{"key alt down", 1}, {"key tab down", 1}, {"key ctrl down", 0}}},
        SequenceCase{"horns_with_alt_held",
                     {{tap, 20}},
                     {"ALT"},
                     "Editor",
                     {{"key alt up", 1}, {"key tab down", 1}, {"key alt down", 1}}},
        SequenceCase{"horns_with_ctrl_held",
                     {{tap, 20}},
                     {"CTRL"},
                     "Editor",
                     {{"key ctrl down", 1}, {"key tab down", 1}, {"key ctrl up", 0}}},
        SequenceCase{"horns_again_within_cooldown",
                     {{tap, 1}, {other, 5}, {tap, 5}},
                     {},
                     "Editor",
                     {{"key tab down", 1}}},
        SequenceCase{"horns_again_after_cooldown_while_held",
                     {{tap, 1}, {other, 5}, {tap, 10}},
                     {},
                     "Editor",
                     {{"key tab down", 2}}},
        // Shaka: a wheel event every frame, or a step every 15 frames.
        SequenceCase{"scroll_fastest", {{wide_shaka, 3}}, {}, "Editor", {{"wheel -99", 3}}},
        SequenceCase{
            "scroll_fastest_with_ctrl", {{wide_shaka, 2}}, {"CTRL"}, "Editor", {{"wheel -19", 2}}},
        SequenceCase{"scroll_slowest", {{edge_on_shaka, 2}}, {}, "Editor", {{"wheel -20", 2}}},
        SequenceCase{"scroll_slowest_with_ctrl",
                     {{edge_on_shaka, 2}},
                     {"CTRL"},
                     "Editor",
                     {{"wheel -5", 2}}},
        SequenceCase{"scroll_up", {{shaka_up, 1}}, {}, "Editor", {{"wheel 88", 1}}},
        SequenceCase{"scroll_sideways_with_shift",
                     {{shaka_down, 1}, {shaka_up, 1}},
                     {"SHIFT"},
                     "Editor",
                     {{"hwheel -88", 1}, {"hwheel 88", 1}}},
        SequenceCase{"slides_every_15_frames",
                     {{shaka_down, 16}},
                     {},
                     "deck.pptx - PowerPoint",
                     {{"key right down", 2}}},
        SequenceCase{"slides_with_shift_thumb_above",
                     {{shaka_up, 1}},
                     {"SHIFT"},
                     "deck - PowerPoint",
                     {{"key right down", 1}}},
        SequenceCase{"history_in_explorer",
                     {{shaka_up, 15}},
                     {},
                     "Downloads - File Explorer",
                     {{"key alt down", 1}, {"key left down", 1}}},
        // Hanging Spider-Man: space now and every 30 frames.
        SequenceCase{"space_30", {{hanging, 30}}, {}, "Editor", {{"key space down", 1}}},
        SequenceCase{"space_31", {{hanging, 31}}, {}, "Editor", {{"key space down", 2}}},
        // Enter: ready, curled, ready; then 45 frames of rest.
        SequenceCase{"enter",
                     {{[] { return enter_ready().build(); }, 2},
                      {[] { return thumb_only().build(); }, 3},
                      {[] { return enter_ready().build(); }, 1}},
                     {},
                     "Editor",
                     {{"key enter down", 1}}},
        SequenceCase{"enter_cooldown",
                     {{[] { return enter_ready().build(); }, 1},
                      {[] { return thumb_only().build(); }, 1},
                      {[] { return enter_ready().build(); }, 1},
                      {[] { return thumb_only().build(); }, 1},
                      {[] { return enter_ready().build(); }, 1}},
                     {},
                     "Editor",
                     {{"key enter down", 1}}},
        SequenceCase{"enter_times_out",
                     {{[] { return enter_ready().build(); }, 1},
                      {other, 30},
                      {[] { return thumb_only().build(); }, 1},
                      {[] { return enter_ready().build(); }, 1}},
                     {},
                     "Editor",
                     {{"key enter down", 0}}},
        // A fist held more than 10 frames, then a spread hand, maximises.
        SequenceCase{"maximize_after_11",
                     {{closed, 11}, {[] { return open_palm().build(); }, 1}},
                     {},
                     "Editor",
                     {{"maximize 900", 1}}},
        SequenceCase{"no_maximize_after_10",
                     {{closed, 10}, {[] { return open_palm().build(); }, 1}},
                     {},
                     "Editor",
                     {{"maximize 900", 0}}},
        // The spread hand on the 19th frame after the fist still counts, on the 20th not.
        SequenceCase{"maximize_on_19th_frame_after",
                     {{closed, 11}, {other, 18}, {[] { return open_palm().build(); }, 1}},
                     {},
                     "Editor",
                     {{"maximize 900", 1}}},
        SequenceCase{"too_late_to_maximize",
                     {{closed, 11}, {other, 19}, {[] { return open_palm().build(); }, 1}},
                     {},
                     "Editor",
                     {{"maximize 900", 0}}}),
    [](const auto& info) { return std::string(info.param.name); });

// The return value alone does not tell that clicks are held back: the pointer's frame returns
// false while the counter still stands at 14.
TEST(StateMachine, LeavingTheSpiderManSuppressesClicks) {
    Rig r;
    EXPECT_TRUE(r.machine.handle_gestures(spider_man().build()));
    EXPECT_FALSE(r.machine.handle_gestures(pointer().build()));
    EXPECT_EQ(r.machine.click_suppress_frames, 14) << "set to 15, then the frame's own decrement";
}

// One frame of shaka enters the mode. The Spider-Man leaves the flag as it found it, set or clear,
// and the pointer clears it and brings the velocity to zero.
TEST(StateMachine, ScrollModeStaysThroughTheSpiderManAndEndsAfterIt) {
    Rig r;
    r.machine.handle_gestures(shaka().build());
    EXPECT_TRUE(r.machine.is_scrolling_mode);
    r.machine.handle_gestures(spider_man().build());
    EXPECT_TRUE(r.machine.is_scrolling_mode);
    r.machine.handle_gestures(pointer().build());
    EXPECT_FALSE(r.machine.is_scrolling_mode);
    EXPECT_EQ(r.machine.scroll_velocity, 0);
    // Not entered while the Spider-Man shows.
    Rig fresh;
    // A second machine is needed here, since the first has already been in scroll mode and could
    // not show that the Spider-Man does not start it.
    fresh.machine.handle_gestures(spider_man().build());
    EXPECT_FALSE(fresh.machine.is_scrolling_mode);
}

// The first run sends Enter on its third frame. The ready pose then goes on showing, yet the state
// stays 0 through 45 frames and becomes 1 only on the next.
TEST(StateMachine, EnterCooldownKeepsTheStateIdleFor45Frames) {
    Rig r;
    r.run({{[] { return enter_ready().build(); }, 1},
           {[] { return thumb_only().build(); }, 1},
           {[] { return enter_ready().build(); }, 1}});
    EXPECT_EQ(r.count("key enter down"), 1);
    r.run({{[] { return enter_ready().build(); }, 45}});
    EXPECT_EQ(r.machine.enter_state, 0);
    // This call continues the same rest period, which makes its one frame the 46th.
    r.run({{[] { return enter_ready().build(); }, 1}});
    EXPECT_EQ(r.machine.enter_state, 1) << "the next gesture begins on the 46th frame";
}

// ALT goes in as the argument only, with the host's own set left alone. Horns with ALT held are
// the quick switch; the thumb held out must still open the menu.
TEST(StateMachine, ThumbOutEntryOpensTheOverlayEvenWithAltHeld) {
    Rig r;
    r.machine.handle_gestures(spider_man().build(), {"ALT"});
    // The machine and the actions each keep their own note of an open switcher, and the two must
    // agree after one frame.
    EXPECT_TRUE(r.machine.alt_tab_overlay_active);
    EXPECT_TRUE(r.rig.actions.is_alt_tabbing());
}

struct ProfileCase {
    const char* title;
    const char* profile;
};

class Profiles : public ::testing::TestWithParam<ProfileCase> {};

// classify needs only a title, so no desktop or window is set up here.
TEST_P(Profiles, FirstMatchingRuleInOrder) {
    EXPECT_EQ(ProfileManager::classify(GetParam().title), GetParam().profile);
}

// Words match inside longer ones and in either case: "Knowledge base" holds "edge" and is a
// Browser, "apptest" holds "ppt" and is a PPT. The order matters too: a PDF open in Chrome is a
// Browser. An empty title falls through to Default.
INSTANTIATE_TEST_SUITE_P(
    Titles, Profiles,
    ::testing::Values(ProfileCase{"report.pdf - Google Chrome", "Browser"},
                      ProfileCase{"Knowledge base", "Browser"},
                      ProfileCase{"Mozilla Firefox", "Browser"},
                      ProfileCase{"deck.pptx - PowerPoint", "PPT"}, ProfileCase{"apptest", "PPT"},
                      ProfileCase{"Adobe Acrobat Reader", "PDF"},
                      ProfileCase{"Foxit Reader", "PDF"}, ProfileCase{"FILE EXPLORER", "Explorer"},
                      ProfileCase{"New Folder", "Explorer"}, ProfileCase{"", "Default"},
                      ProfileCase{"Terminal", "Default"}));

// Once a profile is known, a moment without an answer must not drop it to Default. The two
// failures are tried in turn: no foreground window (handle 0), then a window whose title cannot be
// read.
TEST(ProfileManager, KeepsThePreviousProfileWithoutAForegroundWindowOrATitle) {
    RecordingDesktop desktop;
    ProfileManager profiles(desktop);
    desktop.add_window(1, "Slides - PowerPoint");
    desktop.set_foreground(1);
    EXPECT_EQ(profiles.update_profile(), "PPT");
    desktop.set_foreground(0);
    EXPECT_EQ(profiles.update_profile(), "PPT");
    desktop.set_foreground(1);
    // The window is put back first, so that the title is the only thing missing this time.
    desktop.fail("title");
    EXPECT_EQ(profiles.update_profile(), "PPT");
}

// Through Xwayland only X11 programs' windows are known: the last one known
// must not go on deciding while a Wayland program has the focus.
TEST(ProfileManager, IsTheDefaultWhereTheDesktopCannotTellTheForegroundProgram) {
    // Differs from the recording desktop in this one answer. Window and title are set up as in the
    // test above, where they gave PPT, so the Default below can come only from the override.
    struct Blind final : RecordingDesktop {
        bool knows_foreground_program() override { return false; }
    } desktop;
    ProfileManager profiles(desktop);
    desktop.add_window(1, "Slides - PowerPoint");
    desktop.set_foreground(1);
    EXPECT_EQ(profiles.update_profile(), "Default");
}

}  // namespace
}  // namespace kelmtor
