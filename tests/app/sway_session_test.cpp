// The real program in a Wayland session: a headless sway, whose Xwayland
// shows the program's window, a fullscreen Wayland client of the tests' own
// that records what reaches it, and a clip as the camera.

#include <gtest/gtest.h>

#include <linux/input-event-codes.h>
#include <sys/stat.h>
#include <unistd.h>

#include <sys/stat.h>
#include <unistd.h>
#include <cctype>
#include <csignal>
#include <cstdio>

#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "actions/key_chord.h"
#include "platform/evdev/evdev_keys.h"
#include "support/headless_sway.h"

namespace kelmtor {
namespace {

using test::file_text;
using test::HeadlessSway;
using test::wait_until;

const std::string kAsl =
    KELMTOR_SOURCE_ROOT "/../shared/testdata/hands/video/tfjs_asl_hand.25fps.mp4";

std::vector<std::string> lines_of(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

// The buttons and keys the program's event log says it pressed and let go
// of, as the recorder prints them ("button 272 1", "key 106 0"): its button
// and key lines, and the shortcuts, which press their chord's keys (but for
// the modifiers held already) and let go of them the other way round.
std::vector<std::string> logged_input(const std::string& event_log) {
    std::vector<std::string> input;
    std::set<int> held;
    const auto key = [&](int code, bool down) {
        input.push_back("key " + std::to_string(evdev_key(code)) + (down ? " 1" : " 0"));
    };
    for (const auto& line : lines_of(event_log)) {
        const auto at = line.find("- ACTION: ");
        if (at == std::string::npos) continue;
        const std::string action = line.substr(at + 10);
        if (action == "Mouse LEFT DOWN") input.push_back("button 272 1");
        if (action == "Mouse LEFT UP") input.push_back("button 272 0");
        if (action == "Mouse RIGHT CLICK") {
            input.push_back("button 273 1");
            input.push_back("button 273 0");
        }
        // "Keyboard VK 0x27 (right) DOWN"
        const bool down = action.ends_with(" DOWN"), up = action.ends_with(" UP");
        if (action.rfind("Keyboard VK 0x", 0) == 0 && (down || up)) {
            const int code = std::stoi(action.substr(14), nullptr, 16);
            key(code, down);
            if (down) {
                held.insert(code);
            } else {
                held.erase(code);
            }
        }
        // "Paste Triggered (Ctrl+V)"
        for (const char* shortcut : {"Copy", "Paste", "Undo", "Escape"}) {
            const std::string head = std::string(shortcut) + " Triggered (";
            if (action.rfind(head, 0) != 0 || !action.ends_with(")")) continue;
            std::string label = action.substr(head.size(), action.size() - head.size() - 1);
            for (char& c : label)
                c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
            const auto chord = parse_key_chord(label);
            EXPECT_TRUE(chord) << line;
            if (!chord) continue;
            std::vector<int> pressed;
            for (int code : chord->keys)
                if (!held.count(code)) pressed.push_back(code);
            for (int code : pressed) key(code, true);
            for (auto it = pressed.rbegin(); it != pressed.rend(); ++it) key(*it, false);
        }
    }
    return input;
}

// The pointer follows the fingertip, and every click and key the program
// logs reaches the Wayland program that has the focus, in order, through the
// compositor's virtual pointer and keyboard; at its end nothing stays held.
TEST(ASwaySession, TheProgramsPointerClicksAndKeysReachAWaylandProgram) {
    HeadlessSway sway("output HEADLESS-1 mode 1920x1080\nxwayland enable\n");
    ASSERT_TRUE(sway.running()) << sway.log();
    const std::string x_display = sway.xwayland_display();
    ASSERT_FALSE(x_display.empty()) << "no Xwayland (Debian's xwayland package)\n" << sway.log();

    const auto recording = sway.scratch("recording");
    auto recorder = sway.run({KELMTOR_WAYLAND_RECORDER}, recording);
    const auto recorded = [&] { return lines_of(file_text(recording)); };
    const auto has = [&](const std::string& wanted) {
        for (const auto& line : recorded())
            if (line.rfind(wanted, 0) == 0) return true;
        return false;
    };
    ASSERT_TRUE(wait_until([&] { return has("ready 1920 1080"); })) << file_text(recording);
    // The user's own keyboard and mouse, which the recorder takes before the
    // program starts (a client hears of a seat's first keyboard only after
    // the fact, and would miss what comes meanwhile).
    auto own_devices = sway.run({KELMTOR_INPUT_DRIVER, "wayland", "hold"}, sway.scratch("own"));
    ASSERT_TRUE(wait_until([&] { return has("keyboard enter") && has("seat pointer"); }))
        << file_text(recording) << file_text(sway.scratch("own"));

    // The program in a folder of the user's own, which keeps its settings and logs.
    const auto folder = sway.user_folder("program");
    ASSERT_FALSE(folder.empty());
    std::filesystem::copy_file(KELMTOR_BINARY, folder / "kelmtor");
    // The window gestures off: the clip's hand now and then makes one, and a
    // minimised recorder would hear nothing more. Every hand free to act
    // otherwise: the clip's close-up hand, cut off by the screen's shape, is
    // held back by the first-run settings.
    const auto config = folder / "configfile.ini";
    std::ofstream(config) << std::ifstream(KELMTOR_SOURCE_ROOT "/bench/every_hand_acts.ini").rdbuf()
                          << "[gestures]\nminimize = off\nmaximize = off\nclose_window = off\n"
                             "show_desktop = off\n";
    struct stat owner {};
    ASSERT_EQ(stat(folder.c_str(), &owner), 0);
    ASSERT_EQ(chown(config.c_str(), owner.st_uid, owner.st_gid), 0);
    auto app = sway.run({(folder / "kelmtor").string(), "--source", kAsl}, folder / "output",
                        {{"DISPLAY", x_display},
                         {"XDG_SESSION_TYPE", "wayland"},
                         {"KELMTOR_RUNTIME_DIR", KELMTOR_SOURCE_ROOT "/.cache"}});

    // A click, a key and the fingertip's moves along the top row of the
    // screen (the clip points above the trackpad's top edge).
    std::set<std::pair<double, double>> places;
    EXPECT_TRUE(wait_until(
        [&] {
            places.clear();
            bool top_row = false;
            for (const auto& line : recorded()) {
                double x = 0, y = 0;
                if (std::sscanf(line.c_str(), "motion %lf %lf", &x, &y) == 2) {
                    places.insert({x, y});
                    top_row = top_row || y < 1;
                }
            }
            return (has("button 272 1") && has("key ") && top_row && places.size() >= 5) ||
                   !app->running();
        },
        60))
        << file_text(folder / "output") << file_text(recording);

    app->signal(SIGTERM);
    EXPECT_EQ(app->wait_exit(20), 0) << file_text(folder / "output");
    const std::string log = file_text(folder / "event.log");
    EXPECT_NE(log.find("Input through the compositor's virtual pointer and keyboard (wlroots "
                       "protocols)"),
              std::string::npos)
        << log;

    std::vector<std::string> reached;
    std::map<std::string, int> held;
    for (const auto& line : recorded()) {
        if (line.rfind("button ", 0) != 0 && line.rfind("key ", 0) != 0) continue;
        reached.push_back(line);
        const auto end = line.rfind(' ');
        held[line.substr(0, end)] += line.substr(end + 1) == "1" ? 1 : -1;
    }
    // What the log leaves held at the end the program let go of as it ended:
    // the keys last pressed first, then the buttons.
    std::vector<std::string> expected = logged_input(log);
    std::vector<std::string> keys_down, buttons_down;
    for (const auto& line : expected) {
        auto& down = line.rfind("key ", 0) == 0 ? keys_down : buttons_down;
        const std::string what = line.substr(0, line.rfind(' '));
        if (line.ends_with(" 1")) {
            down.push_back(what);
        } else {
            std::erase(down, what);
        }
    }
    for (auto it = keys_down.rbegin(); it != keys_down.rend(); ++it) expected.push_back(*it + " 0");
    for (const auto& button : buttons_down) expected.push_back(button + " 0");
    EXPECT_EQ(reached, expected) << log;
    for (const auto& [what, count] : held) EXPECT_EQ(count, 0) << what << " left held";
    own_devices->signal(SIGTERM);
    recorder->signal(SIGTERM);
}

}  // namespace
}  // namespace kelmtor
