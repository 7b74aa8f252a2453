/*
 * Drives the action controller against a desktop that records what it is asked to do, and compares
 * the recorded events and action lines with exact lists. A typical test builds a rig, sets its
 * window, clock or host state, calls actions and reads the events back; clearing the rig in
 * between drops what the preparation recorded. Some actions run on worker threads, so their events
 * are read after join_workers. Tables of cases cover what practice mode leaves behind and the
 * order of keys. The thread tests at the end run the controller from two sides at once, checking
 * the button state and that no callback runs under its lock.
 */
#include "actions/action_controller.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <functional>
#include <future>
#include <mutex>
#include <opencv2/imgcodecs.hpp>
#include <regex>
#include <thread>

#include "platform/practice_desktop.h"
#include "platform/recording_desktop.h"
#include "support/action_rig.h"
#include "support/ordinary_user.h"
#include "support/temp_dir.h"

namespace kelmtor {
namespace {

using test::ActionRig;
using Lines = std::vector<std::string>;

// ---- practice mode leaves nothing behind ----

struct LeftBehind {
    // Also the suffix of the generated test's name, so it has to be unique in the table and made
    // of characters GoogleTest accepts there, without spaces.
    const char* name;
    std::function<void(ActionController&)> in_practice;  // done with practice on
    std::function<void(ActionController&)> after;        // done once it is off
};

// GoogleTest prints a parameter through this operator; without it a failing case would show the
// struct's raw bytes.
std::ostream& operator<<(std::ostream& out, const LeftBehind& c) {
    return out << c.name;
}

class AfterPractice : public ::testing::TestWithParam<LeftBehind> {};

// What the actions remember of practice mode's stand-in (a window it
// "minimised", a window switcher it "opened", a button it "held") is let go
// once practice ends: nothing of it acts on the real desktop afterwards.
TEST_P(AfterPractice, NothingRememberedActsOnTheRealDesktop) {
    const LeftBehind& c = GetParam();
    RecordingDesktop real;
    real.add_window(7, "Notes - Editor");
    real.add_window(9, "Browser");
    // Window 7 is in front while practice runs, so it is the one a pretended minimise can
    // remember.
    real.set_foreground(7);
    PracticeDesktop practice(real);
    // The controller knows just the practice desktop, which wraps the recording one: whatever
    // shows up in `real` has come through that wrapper.
    ActionController actions(practice, system_clock(), [](const std::string&) {});
    practice.set_practice(true);
    c.in_practice(actions);
    practice.set_practice(false);
    real.set_foreground(9);  // the user went on in another window
    // Drops what the preparation recorded, so that the loop below judges just what `after` brought
    // about.
    real.clear_events();
    c.after(actions);
    actions.join_workers();
    // rfind(text, 0) matches at position 0 alone, so it asks whether the event starts with that
    // text. "key tab down" or "button left up" fails the test, and so does "maximize 7", while
    // "maximize 9" passes: maximising the window the user has gone on to is right.
    for (const auto& e : real.events())
        EXPECT_TRUE(e.rfind("key", 0) != 0 && e.rfind("button", 0) != 0 && e != "maximize 7") << e;
    EXPECT_FALSE(real.maximized(7)) << "a window practice only pretended to minimise";
}

// Each case pairs an action that leaves something to remember with the one that would later act on
// that memory, such as a press with its release.
INSTANTIATE_TEST_SUITE_P(
    Practice, AfterPractice,
    ::testing::Values(LeftBehind{"AMinimisedWindow",
                                 [](ActionController& a) { a.minimize_window(); },
                                 [](ActionController& a) { a.maximize_window(); }},
                      LeftBehind{"AnOpenWindowSwitcher",
                                 [](ActionController& a) { a.cycle_alt_tab(); },
                                 [](ActionController& a) {
                                     // Both ways of ending a switcher are tried on the same
                                     // controller; a remembered one would show as an Esc or Enter
                                     // key on the real desktop.
                                     a.cancel_alt_tab();
                                     a.confirm_alt_tab();
                                 }},
                      LeftBehind{"AHeldButton", [](ActionController& a) { a.left_click_down(); },
                                 [](ActionController& a) { a.left_click_up(); }}),
    [](const auto& info) { return std::string(info.param.name); });

// A move is cut to whole pixels, compared with the last one sent, and followed by a nudge of one
// pixel right and back when a second has passed since the last nudge. Here the nudge comes at 0 s
// and at 1.1 s, but not at 0.5 s.
TEST(InputCore, MoveCursorTruncatesCachesAndNudgesOncePerSecond) {
    ActionRig rig;
    rig.actions.move_cursor(100.7, 200.2);
    rig.actions.move_cursor(100.2, 200.9);  // same whole pixels: nothing
    rig.clock.advance(0.5);
    rig.actions.move_cursor(300, 400);
    rig.clock.advance(0.6);
    // Truncation goes towards zero: -0.5 becomes 0 where rounding down would give -1, and 10.9
    // becomes 10.
    rig.actions.move_cursor(-0.5, 10.9);
    EXPECT_EQ(rig.desktop.events(),
              (Lines{"cursor 100 200", "move 1 0", "move -1 0", "cursor 300 400", "cursor 0 10",
                     "move 1 0", "move -1 0"}));
    EXPECT_TRUE(rig.action_lines().empty()) << "moves are not logged";
}

TEST(InputCore, KeyPressWritesThreeActionLines) {
    ActionRig rig;
    // 179 is 0xb3, the form the log uses (11 * 16 + 3). The PRESS line comes before the DOWN and
    // UP lines, which also carry the key's name.
    rig.actions.press(179);
    EXPECT_EQ(rig.action_lines(),
              (Lines{"ACTION: Keyboard VK 0xb3 PRESS", "ACTION: Keyboard VK 0xb3 (playpause) DOWN",
                     "ACTION: Keyboard VK 0xb3 (playpause) UP"}));
    EXPECT_EQ(rig.desktop.events(), (Lines{"key playpause down", "key playpause up"}));
    EXPECT_EQ(rig.host.console, rig.action_lines()) << "the console shows every action line";
}

// The shortcut's own line names the chord it sends; by default the lines are
// the program's usual ones.
TEST(ShortcutActions, ActionLinesNameTheChordInForce) {
    ActionRig rig;
    rig.actions.send_shortcut("Paste", {{vk::ctrl, vk::v}});
    rig.actions.send_shortcut("Escape", {{vk::escape}});
    // Enter names its chord even when it is the usual one, whereas the space bar and show desktop
    // add it in brackets only when it was rebound.
    rig.actions.press_enter();
    rig.actions.press_space();
    rig.actions.show_desktop();
    // parse_key_chord returns an optional that is dereferenced unchecked here, so the text must be
    // a valid chord.
    rig.actions.send_shortcut("Paste", *parse_key_chord("ctrl+shift+v"));
    rig.actions.press_space(*parse_key_chord("f5"));
    rig.actions.show_desktop(false, *parse_key_chord("win+m"));
    // Actions sent as single keys also log "Keyboard VK" lines; these are left out so that the
    // list holds one line for each of the eight calls.
    std::vector<std::string> own;
    for (const auto& line : rig.action_lines())
        if (line.find("Keyboard VK") == std::string::npos) own.push_back(line);
    EXPECT_EQ(own, (Lines{"ACTION: Paste Triggered (Ctrl+V)", "ACTION: Escape Triggered (Esc)",
                          "ACTION: Enter Triggered (Enter)", "ACTION: Press Spacebar",
                          "ACTION: Show Desktop", "ACTION: Paste Triggered (Ctrl+Shift+V)",
                          "ACTION: Press Spacebar (F5)", "ACTION: Show Desktop (Win+M)"}));
}

// The held state filters the calls: up while released and down while held are dropped before both
// the desktop and the log, so four calls leave two events and two lines.
TEST(InputCore, LeftButtonChangesOncePerStateChange) {
    ActionRig rig;
    rig.actions.left_click_up();  // nothing held: nothing happens
    rig.actions.left_click_down();
    rig.actions.left_click_down();
    EXPECT_TRUE(rig.actions.is_left_clicked());
    rig.actions.left_click_up();
    EXPECT_EQ(rig.desktop.events(), (Lines{"button left down", "button left up"}));
    EXPECT_EQ(rig.action_lines(), (Lines{"ACTION: Mouse LEFT DOWN", "ACTION: Mouse LEFT UP"}));
}

TEST(InputCore, InjectionFailuresStillChangeTheState) {
    ActionRig rig;
    // Makes the desktop's button calls fail. The state still changes, so is_left_clicked tells
    // what was asked for and does not prove that a press arrived.
    rig.desktop.fail("button");
    rig.actions.left_click_down();
    EXPECT_TRUE(rig.actions.is_left_clicked());
}

TEST(InputCore, ReleasingTheButtonInAnOpenSwitcherPicksTheWindowWithoutEnter) {
    ActionRig rig;
    rig.actions.cycle_alt_tab();
    rig.actions.left_click_down();
    // Drops the keys that opened the switcher and the press, leaving the release alone to be
    // compared. An Enter sent by the release would show up as extra key events.
    rig.clear();
    rig.actions.left_click_up();
    EXPECT_FALSE(rig.actions.is_alt_tabbing());
    EXPECT_EQ(rig.desktop.events(), (Lines{"button left up"}));
}

// A whole notch is 120 in Windows wheel units. Neither -60 nor 99 is a multiple of it, so rounding
// to notches or losing the sign would show here.
TEST(InputCore, WheelsSendTheAmountUnchanged) {
    ActionRig rig;
    rig.actions.scroll(-60);
    rig.actions.scroll_horizontal(99);
    EXPECT_EQ(rig.desktop.events(), (Lines{"wheel -60", "hwheel 99"}));
    EXPECT_EQ(rig.action_lines(), (Lines{"ACTION: Mouse SCROLL -60", "ACTION: Mouse H-SCROLL 99"}));
}

TEST(InputCore, RightClickOnAWorkerWithAPauseAndAlwaysAReleaseAfterAPress) {
    ActionRig rig;
    rig.actions.right_click();
    // The click runs on a worker; without this wait the events could be read before the release is
    // recorded.
    rig.actions.join_workers();
    EXPECT_EQ(rig.desktop.events(), (Lines{"button right down", "button right up"}));
    // The pause is taken through the rig's clock, which lists it: one sleep of 0.02 seconds.
    EXPECT_EQ(rig.clock.sleeps(), std::vector<double>{0.02});
    EXPECT_EQ(rig.action_lines(), Lines{"ACTION: Mouse RIGHT CLICK"});
    // A press that fails is not followed by a release.
    ActionRig failing;
    failing.desktop.fail("button");
    failing.actions.right_click();
    failing.actions.join_workers();
    // The recording desktop notes a call even when it is told to fail, so the attempted press is
    // listed; what counts is that no release follows.
    EXPECT_EQ(failing.desktop.events(), Lines{"button right down"});
}

TEST(InputCore, WorkersNeverOutliveTheController) {
    test::FakeClock clock;
    RecordingDesktop desktop;
    {
        // The controller lives in an inner block, while the clock and the desktop its workers use
        // are declared outside and outlast it.
        ActionController actions(desktop, clock, [](const std::string&) {});
        for (int i = 0; i < 20; ++i) actions.right_click();
    }  // joined here: no worker touches the destroyed controller
    // 20 clicks of two events each. A destructor that did not wait for its workers could leave
    // fewer.
    EXPECT_EQ(desktop.events().size(), 40u);
}

struct KeyCase {
    const char* name;
    // The modifiers the host reports as held by the other hand. They are not pressed on the
    // desktop beforehand, so the expected events contain no first press for them.
    std::set<std::string> modifiers;
    std::function<void(ActionController&)> act;
    Lines keys;  // desktop events
};

// Held modifiers must not leak into a chord and must be down again afterwards. With Shift held,
// show_desktop(true) lets it go first and presses it last. The quick switch with Ctrl and Shift
// held lifts Ctrl, keeps Shift as part of the chord and then presses Ctrl again. With Ctrl held,
// quick_ctrl_tab leaves out the final "key ctrl up".
class KeySequences : public ::testing::TestWithParam<KeyCase> {};

TEST_P(KeySequences, ExactEventsInOrder) {
    const auto& c = GetParam();
    ActionRig rig;
    rig.host.modifiers = c.modifiers;
    // A window switch first activates window 900 unless it is in front; this takes that step out
    // of play.
    rig.desktop.set_foreground(900);  // the overlay is in front already
    c.act(rig.actions);
    EXPECT_EQ(rig.input(), c.keys);
}

// Two forms of output appear in the lists: a shortcut is one "combo" event, while the other
// actions press and release key by key.
INSTANTIATE_TEST_SUITE_P(
    Actions, KeySequences,
    ::testing::Values(KeyCase{"navigate_back",
                              {},
                              [](ActionController& a) { a.navigate_back(); },
                              {"key alt down", "key left down", "key left up", "key alt up"}},
                      KeyCase{"navigate_forward",
                              {},
                              [](ActionController& a) { a.navigate_forward(); },
                              {"key alt down", "key right down", "key right up", "key alt up"}},
                      KeyCase{"slides",
                              {},
                              [](ActionController& a) {
                                  a.next_slide();
                                  a.prev_slide();
                              },
                              {"key right down", "key right up", "key left down", "key left up"}},
                      KeyCase{"show_desktop",
                              {},
                              [](ActionController& a) { a.show_desktop(); },
                              {"key win down", "key d down", "key d up", "key win up"}},
                      KeyCase{"show_desktop_with_shift",
                              {"SHIFT"},
                              [](ActionController& a) { a.show_desktop(true); },
                              {"key shift up", "key win down", "key d down", "key d up",
                               "key win up", "key shift down"}},
                      KeyCase{"copy_paste_undo_escape",
                              {},
                              [](ActionController& a) {
                                  // The name passed first serves the log line; the chord alone
                                  // decides the event.
                                  a.send_shortcut("Copy", {{vk::ctrl, vk::c}});
                                  a.send_shortcut("Paste", {{vk::ctrl, vk::v}});
                                  a.undo();
                                  a.send_shortcut("Escape", {{vk::escape}});
                              },
                              {"combo ctrl c", "combo ctrl v", "combo ctrl z", "combo esc"}},
                      KeyCase{"cycle_opens_then_steps",
                              {},
                              [](ActionController& a) {
                                  // The first call sends Ctrl+Alt+Tab, lets all three keys go and
                                  // remembers that the switcher is open. Because of that memory
                                  // the second call sends a lone Tab, which steps on.
                                  a.cycle_alt_tab();
                                  a.cycle_alt_tab();
                              },
                              {"key ctrl down", "key alt down", "key tab down", "key tab up",
                               "key alt up", "key ctrl up", "key tab down", "key tab up"}},
                      KeyCase{"cancel_with_nothing_open",
                              {},
                              [](ActionController& a) {
                                  // Nothing is open, so neither call may send its Esc or Enter: a
                                  // stray key would land in whatever window is in front.
                                  a.cancel_alt_tab();
                                  a.confirm_alt_tab();
                              },
                              {}},
                      KeyCase{"quick_alt_tab_with_ctrl_and_shift",
                              {"CTRL", "SHIFT"},
                              [](ActionController& a) { a.quick_alt_tab(); },
                              {"key ctrl up", "key alt down", "key shift down", "key tab down",
                               "key tab up", "key alt up", "key ctrl down"}},
                      KeyCase{"quick_alt_tab",
                              {},
                              [](ActionController& a) { a.quick_alt_tab(); },
                              {"key alt down", "key tab down", "key tab up", "key alt up"}},
                      KeyCase{"quick_ctrl_tab_with_ctrl_held",
                              {"CTRL"},
                              [](ActionController& a) { a.quick_ctrl_tab(); },
                              {"key ctrl down", "key tab down", "key tab up"}},
                      KeyCase{"quick_ctrl_tab",
                              {},
                              [](ActionController& a) { a.quick_ctrl_tab(); },
                              {"key ctrl down", "key tab down", "key tab up", "key ctrl up"}},
                      // Rebound chords: shortcuts as one combination, the rest
                      // as held modifiers around a press of the last key.
                      KeyCase{"rebound_shortcuts",
                              {},
                              [](ActionController& a) {
                                  a.send_shortcut("Paste", *parse_key_chord("ctrl+shift+v"));
                                  a.send_shortcut("Escape", *parse_key_chord("f5"));
                              },
                              {"combo ctrl shift v", "combo f5"}},
                      KeyCase{"rebound_space_enter_media",
                              {},
                              [](ActionController& a) {
                                  // Modifiers go down in the order the chord names them and come
                                  // up in reverse: ctrl, alt, pageup, then alt up before ctrl up.
                                  // A chord of one key, as in the next two calls, has nothing
                                  // around it.
                                  a.press_space(*parse_key_chord("ctrl+alt+pageup"));
                                  a.press_enter(*parse_key_chord("tab"));
                                  a.play_pause_media(*parse_key_chord("nexttrack"));
                              },
                              {"key ctrl down", "key alt down", "key pageup down", "key pageup up",
                               "key alt up", "key ctrl up", "key tab down", "key tab up",
                               "key nexttrack down", "key nexttrack up"}},
                      KeyCase{"rebound_show_desktop_with_shift",
                              {"SHIFT"},
                              [](ActionController& a) {
                                  a.show_desktop(true, *parse_key_chord("win+m"));
                              },
                              {"key shift up", "key win down", "key m down", "key m up",
                               "key win up", "key shift down"}}),
    [](const auto& info) { return std::string(info.param.name); });

// Where the session shows its desktop by means of its own, the usual chord
// gives way to them, the held Shift let go meanwhile (the desktop's own key
// must not come with it); a chord the user chose, or means that fail, press
// keys.
TEST(ShortcutActions, ShowDesktopGoesThroughTheSessionsOwnMeansWhereItHasThem) {
    ActionRig rig;
    rig.host.modifiers = {"SHIFT"};
    rig.desktop.set_shows_desktop(true);
    rig.actions.show_desktop(true);
    EXPECT_EQ(rig.desktop.events(), (Lines{"key shift up", "show desktop", "key shift down"}));
    rig.clear();
    // The session's own means are still on here; it is the chosen chord that makes the action use
    // keys.
    rig.actions.show_desktop(true, *parse_key_chord("win+m"));
    EXPECT_EQ(rig.desktop.events(), (Lines{"key shift up", "key win down", "key m down", "key m up",
                                           "key win up", "key shift down"}));
    rig.clear();
    // The failing attempt stays in the events, followed by the usual Win+D. Shift is let go once
    // around both, not pressed again between the attempt and the keys.
    rig.desktop.fail("show desktop");
    rig.actions.show_desktop(true);
    EXPECT_EQ(rig.desktop.events(),
              (Lines{"key shift up", "show desktop", "key win down", "key d down", "key d up",
                     "key win up", "key shift down"}));
    EXPECT_EQ(rig.action_lines().front(), "ACTION: Show Desktop");
}

TEST(WindowSwitching, ConfirmAndCancelPressCtrlAgainWhenTheOtherHandHoldsIt) {
    ActionRig rig;
    // The host reports Ctrl as held throughout, so each of the three ways of closing ends with
    // "key ctrl down" to restore it for the other hand. They differ in the key before it: Enter,
    // none, or Esc.
    rig.host.modifiers = {"CTRL"};
    rig.desktop.set_foreground(900);
    rig.actions.cycle_alt_tab();
    rig.clear();
    rig.actions.confirm_alt_tab(true);
    EXPECT_EQ(rig.input(), (Lines{"key enter down", "key enter up", "key ctrl down"}));
    // Closing ends the switching state, so the switcher is opened afresh before each check; with
    // nothing open the call would send nothing.
    rig.actions.cycle_alt_tab();
    rig.clear();
    rig.actions.confirm_alt_tab(false);
    EXPECT_EQ(rig.input(), Lines{"key ctrl down"});
    rig.actions.cycle_alt_tab();
    rig.clear();
    rig.actions.cancel_alt_tab();
    EXPECT_EQ(rig.input(), (Lines{"key esc down", "key esc up", "key ctrl down"}));
    EXPECT_FALSE(rig.actions.is_alt_tabbing());
}

// Where the session switches windows by means of its own, the quick switch
// is theirs: the window before the foreground one (Shift held: the other way
// round), never the program's own window, and no key; means that fail leave
// it to the keys.
TEST(WindowSwitching, TheQuickSwitchGoesThroughTheSessionsOwnMeansWhereItHasThem) {
    ActionRig rig;
    rig.desktop.set_switches_windows(true);
    // Window 900 now sits inside top-level window 901. The switch has to name 901 as the one to
    // leave out, and to activate 901 in the fallback.
    rig.desktop.set_top_level(900, 901);
    rig.actions.quick_alt_tab();
    rig.host.modifiers = {"SHIFT"};
    rig.actions.quick_alt_tab();
    EXPECT_EQ(rig.desktop.events(), (Lines{"focus previous window not 901",
                                           "focus previous window backwards not 901"}));
    rig.clear();
    rig.host.modifiers = {};
    // The failed attempt is recorded first; then the program's window is brought to the front and
    // Alt+Tab is sent, with no Shift since the host no longer reports it.
    rig.desktop.fail("focus previous window");
    rig.actions.quick_alt_tab();
    EXPECT_EQ(rig.desktop.events(),
              (Lines{"focus previous window not 901", "activate 901", "key alt down",
                     "key tab down", "key tab up", "key alt up"}));
}

TEST(WindowSwitching, TheOverlayIsBroughtToTheFrontFirstUnlessItIsThere) {
    ActionRig rig;
    rig.desktop.set_foreground(5);
    rig.actions.quick_alt_tab();
    EXPECT_EQ(rig.desktop.events().front(), "activate 900");
    rig.clear();
    rig.actions.quick_alt_tab();  // now in front: no further call
    EXPECT_EQ(rig.desktop.events().front(), "key alt down");
}

TEST(WindowActions, MinimiseThenMaximiseBringsBackThatWindow) {
    ActionRig rig;
    rig.desktop.add_window(7, "Report - Editor");
    rig.desktop.add_window(8, "Terminal");
    rig.desktop.set_foreground(7);
    rig.actions.minimize_window();
    EXPECT_TRUE(rig.desktop.minimized(7));
    // Another window comes to the front in the meantime: the remembered window 7 must win over the
    // foreground window 8.
    rig.desktop.set_foreground(8);
    rig.actions.maximize_window();
    EXPECT_TRUE(rig.desktop.maximized(7));
    rig.actions.maximize_window();  // the next one works on the foreground window
    EXPECT_TRUE(rig.desktop.maximized(8));
}

TEST(WindowActions, TheProgramsOwnWindowIsOnlyRestored) {
    ActionRig rig;
    rig.desktop.add_window(3, "Kelmtor Gesture Controller", true);
    rig.desktop.set_foreground(3);
    rig.actions.maximize_window();
    EXPECT_EQ(rig.desktop.events(), Lines{"restore 3"});
    rig.clear();
    // The same window under another title and with its last flag off: there is nothing to restore,
    // so no event may appear. If this title were not recognised as the program's own, a maximise
    // would be recorded.
    rig.desktop.add_window(3, "KelmTor", false);
    rig.actions.maximize_window();
    EXPECT_TRUE(rig.desktop.events().empty());
}

TEST(WindowActions, NoForegroundWindowDoesNothing) {
    ActionRig rig;
    rig.actions.close_window();
    rig.actions.minimize_window();
    rig.actions.maximize_window();
    EXPECT_TRUE(rig.desktop.events().empty());
    // The window was never added to the desktop; an id in the foreground is enough for closing.
    rig.desktop.set_foreground(4);
    rig.actions.close_window();
    EXPECT_EQ(rig.desktop.events(), Lines{"close 4"});
}

TEST(Screenshot, FileAndClipboardHoldTheScreen) {
    ActionRig rig;
    rig.desktop.set_screen(64, 32);
    test::TempDir dir;
    const std::string folder = dir.path().string() + "/";
    const auto file = rig.actions.screenshot(folder);
    ASSERT_TRUE(file.has_value());
    const std::string name = std::filesystem::path(*file).filename().string();
    // The file name carries the clock's time in seconds with its fraction; the rig's clock stands
    // at 1700000000, hence "1700000000.0".
    EXPECT_TRUE(std::regex_match(name, std::regex(R"(Screenshot_1700000000\.0\.png)"))) << name;
    const cv::Mat saved = cv::imread(*file);
    ASSERT_FALSE(saved.empty());
    EXPECT_EQ(saved.cols, 64);
    // OpenCV keeps pixels as blue, green, red, so (0, 0, 200) is red; swapped channels would read
    // (200, 0, 0).
    EXPECT_EQ(saved.at<cv::Vec3b>(5, 5), cv::Vec3b(0, 0, 200))
        << "the red screen, in the file's colours";
    const auto clip = rig.desktop.clipboard();
    ASSERT_GT(clip.dib.size(), 40u);
    // The header starts with its own size, 40, stored low byte first, so the first byte is 40.
    EXPECT_EQ(clip.dib[0], 40) << "a BITMAPINFOHEADER starts the bitmap";
    // The clipboard also holds the picture as PNG, known by the first four bytes of that format's
    // signature.
    EXPECT_EQ(std::vector<std::uint8_t>(clip.png.begin(), clip.png.begin() + 4),
              (std::vector<std::uint8_t>{0x89, 'P', 'N', 'G'}));
}

// A file that cannot be written leaves the picture on the clipboard, and the
// error log and the caller get the reason: a missing folder, or one the user
// may not write in (tried as an ordinary user: root writes anywhere).
TEST(Screenshot, AFileThatCannotBeWrittenSaysWhy) {
    {
        ActionRig rig;
        rig.desktop.set_screen(16, 16);
        // Gives the time a long fraction. The log checks below match the text before the time and
        // after it, so they do not depend on how many digits are written.
        rig.clock.advance(0.1234567);
        std::string why;
        EXPECT_FALSE(rig.actions.screenshot("/nonexistent/folder/", &why).has_value());
        EXPECT_EQ(why, std::strerror(ENOENT));
        EXPECT_FALSE(rig.desktop.clipboard().dib.empty());
        ASSERT_EQ(rig.errors.size(), 1u);
        EXPECT_EQ(rig.errors[0].rfind(
                      "Screenshot could not be written to /nonexistent/folder/Screenshot_", 0),
                  0u);
        EXPECT_NE(rig.errors[0].find(".png: " + why), std::string::npos) << rig.errors[0];
        // The two failures are told apart: a file that cannot be written gives an empty result and
        // a reason, a screen that cannot be captured throws.
        rig.desktop.fail("capture");
        EXPECT_THROW(rig.actions.screenshot("/tmp/"), std::runtime_error);
    }
    test::OrdinaryUser user;
    // Ends the test here as skipped; the checks in the block above have run by then.
    if (!user.ok()) GTEST_SKIP() << "only root makes the ordinary user";
    test::TempDir dir;
    std::filesystem::create_directory(dir / "shots");
    user.give(dir.path());
    // Replaces the folder's permissions: its owner may list and enter it but not write. The folder
    // exists, so the reason expected is EACCES and not ENOENT.
    std::filesystem::permissions(
        dir / "shots", std::filesystem::perms::owner_read | std::filesystem::perms::owner_exec);
    const std::string folder = (dir / "shots").string() + "/";
    // Each check that fails returns a number of its own, so the one status tells how far the block
    // came; 0 means that all of them held.
    const int status = user.run([&] {
        ActionRig rig;
        rig.desktop.set_screen(16, 16);
        std::string why;
        if (rig.actions.screenshot(folder, &why)) return 1;
        if (why != std::strerror(EACCES)) return 2;
        if (rig.errors.size() != 1 || rig.errors[0].find(".png: " + why) == std::string::npos)
            return 3;
        return rig.desktop.clipboard().dib.empty() ? 4 : 0;
    });
    EXPECT_EQ(status, 0) << "1 written, 2 another reason, 3 not in the log, 4 no clipboard";
}

// A double click running on its worker while the user-interface thread
// releases the button: the button state always matches the presses sent.
TEST(Concurrency, DoubleClickWorkerAndUiThreadKeepTheButtonConsistent) {
    ActionRig rig;
    for (int round = 0; round < 200; ++round) {
        // The rounds are not joined in between, so a worker may overlap this thread's calls. If
        // this thread's release falls between a worker's down and up, the worker's up finds
        // nothing held and is dropped.
        rig.actions.run_worker([&] {
            rig.actions.left_click_down();
            rig.actions.left_click_up();
            rig.actions.left_click_down();
            rig.actions.left_click_up();
        });
        rig.actions.left_click_up();
        rig.actions.left_click_down();
        rig.actions.left_click_up();
    }
    rig.actions.join_workers();
    // Replays the events as a count of presses not yet released. It may only be 0 or 1: below 0 is
    // a release without a press, above 1 a second press while held.
    int balance = 0;
    for (const auto& e : rig.desktop.events()) {
        if (e == "button left down") ++balance;
        if (e == "button left up") --balance;
        ASSERT_GE(balance, 0);
        ASSERT_LE(balance, 1) << "never two presses without a release between";
    }
    EXPECT_EQ(balance, rig.actions.is_left_clicked() ? 1 : 0);
}

}  // namespace
}  // namespace kelmtor

namespace kelmtor {
namespace {

// A main window whose console and modifier answers need its own lock (as a
// toolkit's would), taken while the window calls into the controller.
class LockingHost : public ActionHost {
  public:
    void log_message(const std::string& text) override {
        // Set before the lock is taken: the test holds `ui` at that moment, so a flag set after
        // the lock would stay false and the test would wait for it forever.
        entered = true;
        std::lock_guard lock(ui);
        lines.push_back(text);
    }
    bool holds_modifier(std::string_view) const override {
        std::lock_guard lock(ui);
        return false;
    }
    WindowId overlay_window() const override { return 0; }
    // Mutable because holds_modifier is const and still has to lock it.
    mutable std::mutex ui;
    // Written by the worker and read by the test's thread without a common lock, hence atomic.
    std::atomic<bool> entered{false};
    std::vector<std::string> lines;
};

// A click worker logs while the window holds its own lock and asks the
// controller for the button state: neither waits for the other.
TEST(ActionControllerThreads, ACallbackNeverRunsUnderTheButtonLock) {
    RecordingDesktop desktop;
    test::FakeClock clock;
    LockingHost host;
    // Declared after the desktop, the clock and the host, so it is destroyed before them and its
    // workers are joined while all three still exist.
    ActionController actions(desktop, clock, [](const std::string&) {});
    actions.set_app_window(&host);
    // The test's thread plays the window here and keeps the lock until the controller has
    // answered.
    std::unique_lock ui(host.ui);
    actions.run_worker([&] { actions.left_click_down(); });
    while (!host.entered) std::this_thread::yield();  // the worker waits for the window
    // Asked on a thread of its own so that a blocked answer ends in a timeout and not in a hanging
    // test.
    auto asked = std::async(std::launch::async, [&] { return actions.is_left_clicked(); });
    if (asked.wait_for(std::chrono::seconds(10)) != std::future_status::ready) {
        ADD_FAILURE() << "the window and the click worker wait for each other";
        // Leaves without running destructors; those of the future and the controller would wait
        // for the blocked threads.
        std::_Exit(1);  // the two threads can never be joined
    }
    // The worker is still inside its log callback, yet the answer is already true: the state
    // changes before the callback and the button lock is free during it.
    EXPECT_TRUE(asked.get());
    // Must come before join_workers, since the worker needs this lock to finish its log line.
    ui.unlock();
    actions.join_workers();
    EXPECT_EQ(host.lines, std::vector<std::string>{"ACTION: Mouse LEFT DOWN"});
}

}  // namespace
}  // namespace kelmtor
