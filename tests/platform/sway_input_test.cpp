// The wlroots-protocol input backend under a real compositor: a headless sway,
// a fullscreen client that records what reaches it, and the backend driven
// in a process of its own.

#include <gtest/gtest.h>
#include <linux/input-event-codes.h>

#include <cmath>
#include <csignal>
#include <algorithm>
#include <sstream>

#include <nlohmann/json.hpp>

#include "platform/recording_desktop.h"
#include "platform/wayland_windows/sway_windows.h"
#include "support/headless_sway.h"

namespace kelmtor {
namespace {

using test::ChildProcess;
using test::file_text;
using test::HeadlessSway;
using test::wait_until;

std::vector<std::string> lines_of(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

class SwayInput : public ::testing::Test {
  protected:
    static void SetUpTestSuite() { sway_ = new HeadlessSway({}, outputs_); }
    static void TearDownTestSuite() {
        delete sway_;
        sway_ = nullptr;
    }

    void SetUp() override {
        ASSERT_TRUE(sway_->running()) << sway_->log();
        recorder_ = sway_->run({KELMTOR_WAYLAND_RECORDER}, recording_);
        ASSERT_TRUE(wait_until([&] { return has_line("ready 1280 720"); }))
            << file_text(recording_) << sway_->log();
    }

    // Runs the backend with `commands` once the recorder has taken its new
    // pointer and keyboard, until it prints `until`; after "done", until it
    // has ended by itself. A program killed before its end's handshake with
    // the compositor may lose its last events: the compositor drops what it
    // has not yet read from a client that hangs up.
    std::unique_ptr<ChildProcess> drive(std::vector<std::string> commands,
                                        const std::string& until = "done") {
        commands.insert(commands.begin(), {KELMTOR_INPUT_DRIVER, "wayland", "await-signal"});
        auto driver = sway_->run(commands, driven_);
        EXPECT_TRUE(wait_until([&] {
            return file_text(driven_).find("ready\n") != std::string::npos &&
                   has_line("seat pointer") && has_line("keyboard enter");
        })) << file_text(driven_) << file_text(recording_);
        driver->signal(SIGUSR1);
        EXPECT_TRUE(wait_until([&] {
            return file_text(driven_).find(until + "\n") != std::string::npos;
        })) << file_text(driven_);
        if (until == "done") {
            EXPECT_EQ(driver->wait_exit(10), 0) << file_text(driven_);
        }
        return driver;
    }

    bool has_line(const std::string& line) const {
        for (const auto& l : lines_of(file_text(recording_)))
            if (l == line) return true;
        return false;
    }

    // The recorded lines that begin with one of `kinds`, up to the first
    // `last` (later lines are the devices going away).
    std::vector<std::string> recorded(const std::vector<std::string>& kinds,
                                      const std::string& last) {
        EXPECT_TRUE(wait_until([&] { return has_line(last); }))
            << "waited for \"" << last << "\" in:\n" << file_text(recording_);
        std::vector<std::string> picked;
        for (const auto& line : lines_of(file_text(recording_))) {
            for (const auto& kind : kinds)
                if (line.rfind(kind + " ", 0) == 0) picked.push_back(line);
            if (line == last) break;
        }
        return picked;
    }

    static HeadlessSway* sway_;
    static inline int outputs_ = 1;
    test::TempDir files_;
    std::filesystem::path recording_ = files_ / "recording";
    std::filesystem::path driven_ = files_ / "driver";
    std::unique_ptr<ChildProcess> recorder_;
};

HeadlessSway* SwayInput::sway_ = nullptr;

TEST_F(SwayInput, AbsoluteMovesLandOnTheirPixels) {
    drive({"move", "0", "0", "move", "100", "200", "move", "1279", "719", "move", "640", "361"});
    std::vector<std::pair<int, int>> pixels;
    for (const auto& line : recorded({"motion", "pointer"}, "motion 640.5 361.5")) {
        std::istringstream in(line);
        std::string word;
        double x = 0, y = 0;
        in >> word;
        if (word == "pointer") in >> word;
        if (!(in >> x >> y)) continue;
        pixels.push_back({static_cast<int>(std::floor(x)), static_cast<int>(std::floor(y))});
    }
    // The pointer comes in where it was before, then goes where it is told.
    ASSERT_GE(pixels.size(), 4u);
    const std::vector<std::pair<int, int>> told{{0, 0}, {100, 200}, {1279, 719}, {640, 361}};
    EXPECT_EQ(std::vector(pixels.end() - 4, pixels.end()), told);
}

TEST_F(SwayInput, ClicksWheelKeysAndChordsArriveInOrderWithTheirModifiers) {
    drive({"move", "300", "300", "press", "left", "release", "left", "press", "right", "release",
           "right", "chord", "ctrl+v", "chord", "ctrl+alt+tab", "scroll", "120", "scroll", "-240",
           "hscroll", "120", "chord", "shift+win+d", "down", "esc", "up", "esc"});
    const auto events = recorded({"button", "key", "modifiers", "discrete"}, "key 1 0");
    const std::vector<std::string> expected{
        "modifiers 0 0 0 0",  // the keyboard's state as it comes in
        "button 272 1", "button 272 0", "button 273 1", "button 273 0",
        "key 29 1", "modifiers 4 0 0 0", "key 47 1", "key 47 0", "key 29 0", "modifiers 0 0 0 0",
        "key 29 1", "modifiers 4 0 0 0", "key 56 1", "modifiers 12 0 0 0", "key 15 1", "key 15 0",
        "key 56 0", "modifiers 4 0 0 0", "key 29 0", "modifiers 0 0 0 0",
        "discrete 0 -1", "discrete 0 2", "discrete 1 1",
        "key 42 1", "modifiers 1 0 0 0", "key 125 1", "modifiers 65 0 0 0", "key 32 1",
        "key 32 0", "key 125 0", "modifiers 1 0 0 0", "key 42 0", "modifiers 0 0 0 0",
        "key 1 1", "key 1 0"};
    EXPECT_EQ(events, expected) << file_text(recording_);
}

TEST_F(SwayInput, WhatIsHeldIsReleasedWhenTheProgramEnds) {
    auto driver = drive({"move", "50", "50", "down", "ctrl", "down", "shift", "press", "left"});
    EXPECT_EQ(driver->wait_exit(10), 0);
    const auto events = recorded({"button", "key"}, "button 272 0");
    EXPECT_EQ(events, (std::vector<std::string>{"key 29 1", "key 42 1", "button 272 1",
                                                "key 42 0", "key 29 0", "button 272 0"}));
}

// The compositor lets go of a dead program's keys; its buttons, the guardian
// process with a pointer of its own.
TEST_F(SwayInput, AKilledProgramsKeysAndButtonsAreLetGoOf) {
    auto driver = drive({"move", "50", "50", "down", "alt", "down", "z", "press", "left", "hold"},
                        "holding");
    ASSERT_TRUE(wait_until([&] { return has_line("key 44 1") && has_line("button 272 1"); }))
        << file_text(recording_);
    driver->signal(SIGKILL);
    EXPECT_EQ(driver->wait_exit(10), 128 + SIGKILL);
    const auto keys = recorded({"key"}, "key 56 0");
    EXPECT_EQ(keys, (std::vector<std::string>{"key 56 1", "key 44 1", "key 44 0", "key 56 0"}));
    EXPECT_EQ(recorded({"button"}, "button 272 0"),
              (std::vector<std::string>{"button 272 1", "button 272 0"}))
        << file_text(recording_);
}

// Two monitors side by side: a desktop pixel lands on that pixel of the
// monitor that holds it, the layout's rectangle coming from the compositor's
// own outputs.
class TwoMonitors : public SwayInput {
  protected:
    static void SetUpTestSuite() {
        outputs_ = 2;
        SwayInput::SetUpTestSuite();
        outputs_ = 1;
    }
};

TEST_F(TwoMonitors, APixelLandsOnTheMonitorThatHoldsIt) {
    drive({"move", "1280", "0", "move", "1380", "200", "move", "2559", "719", "move", "100", "100",
           "move", "1920", "361"});
    // The recorder fills the right-hand monitor, which starts at x = 1280;
    // the move to the other monitor leaves it, the next comes in again.
    const auto seen = recorded({"motion", "pointer"}, "pointer enter 640.5 361.5");
    const std::vector<std::string> expected{"motion 0.5 0.5", "motion 100.5 200.5",
                                            "motion 1279.5 719.5", "pointer leave",
                                            "pointer enter 640.5 361.5"};
    ASSERT_GE(seen.size(), expected.size()) << file_text(recording_);
    EXPECT_EQ(std::vector(seen.end() - 5, seen.end()), expected) << file_text(recording_);
}

// sway shows the desktop as empty workspaces, one on each monitor, and the
// same call again brings back what each showed, the focus where it was.
TEST_F(TwoMonitors, ShowingTheDesktopEmptiesEveryMonitorAndTheNextCallBringsThemBack) {
    auto x11 = std::make_shared<RecordingDesktop>();
    auto ipc = SwayIpc::connect(sway_->ipc_socket());
    auto look = SwayIpc::connect(sway_->ipc_socket());
    ASSERT_TRUE(ipc && look) << sway_->ipc_socket();
    SwayWindows sway(std::shared_ptr<WindowSystem>(x11, x11.get()), std::move(ipc));
    // Each output with the workspace it shows, the focused one marked.
    const auto shown = [&] {
        std::vector<std::string> seen;
        const auto list = nlohmann::json::parse(look->workspaces().value_or("[]"));
        for (const auto& ws : list)
            if (ws.value("visible", false))
                seen.push_back(ws.value("output", "") + ": " + ws.value("name", "") +
                               (ws.value("focused", false) ? " *" : ""));
        std::sort(seen.begin(), seen.end());
        return seen;
    };
    WindowId recorder = 0;
    ASSERT_TRUE(wait_until([&] { return (recorder = sway.foreground_window()) != 0; }));
    const auto before = shown();
    ASSERT_EQ(before.size(), 2u);

    ASSERT_TRUE(sway.show_desktop());
    EXPECT_EQ(shown(), (std::vector<std::string>{"HEADLESS-1: Desktop (HEADLESS-1) *",
                                                 "HEADLESS-2: Desktop (HEADLESS-2)"}));
    EXPECT_EQ(sway.foreground_window(), 0u) << "no window in front";
    EXPECT_FALSE(has_line("closed"));

    ASSERT_TRUE(sway.show_desktop());
    EXPECT_EQ(shown(), before);
    EXPECT_EQ(sway.foreground_window(), recorder);
}

// sway binds no Alt+Tab: its IPC gives the focus to the window that had it
// before, back and forth between two, passing over the program's own window.
TEST_F(SwayInput, TheWindowBeforeTheFocusedOneGetsTheFocusThroughSwaysIpc) {
    auto x11 = std::make_shared<RecordingDesktop>();
    auto ipc = SwayIpc::connect(sway_->ipc_socket());
    ASSERT_NE(ipc, nullptr) << sway_->ipc_socket();
    SwayWindows sway(std::shared_ptr<WindowSystem>(x11, x11.get()), std::move(ipc));
    WindowId first = 0, second = 0;
    ASSERT_TRUE(wait_until([&] { return (first = sway.foreground_window()) != 0; }));
    const auto recording = files_ / "second recording";
    auto other = sway_->run({KELMTOR_WAYLAND_RECORDER}, recording);
    ASSERT_TRUE(wait_until([&] {
        second = sway.foreground_window();
        return second != 0 && second != first;
    })) << file_text(recording);

    ASSERT_TRUE(sway.focus_previous_window(false, 0));
    EXPECT_TRUE(wait_until([&] { return sway.foreground_window() == first; }));
    ASSERT_TRUE(sway.focus_previous_window(true, 0));
    EXPECT_TRUE(wait_until([&] { return sway.foreground_window() == second; }));
    // With the other window passed over there is none to go to.
    ASSERT_TRUE(sway.focus_previous_window(false, first));
    EXPECT_EQ(sway.foreground_window(), second);
    other->signal(SIGTERM);
    EXPECT_NE(other->wait_exit(10), -1);
}

// The windows of a sway session through its IPC: the foreground program's
// window and title, minimise to the scratchpad and back, full screen for
// maximise, close.
TEST_F(SwayInput, WindowActionsAndTheForegroundTitleGoThroughSwaysIpc) {
    auto x11 = std::make_shared<RecordingDesktop>();
    auto ipc = SwayIpc::connect(sway_->ipc_socket());
    ASSERT_NE(ipc, nullptr) << sway_->ipc_socket();
    SwayWindows sway(std::shared_ptr<WindowSystem>(x11, x11.get()), std::move(ipc));
    EXPECT_TRUE(sway.knows_foreground_program());
    WindowId recorder = 0;
    ASSERT_TRUE(wait_until([&] { return (recorder = sway.foreground_window()) != 0; }));
    EXPECT_NE(recorder & SwayWindows::kContainerBit, 0u) << "a Wayland program's window";
    EXPECT_EQ(sway.window_title(recorder), "Input recorder");
    EXPECT_FALSE(sway.is_minimized(recorder));

    ASSERT_TRUE(sway.minimize(recorder));
    EXPECT_TRUE(wait_until([&] { return sway.is_minimized(recorder); }));
    EXPECT_NE(sway.foreground_window(), recorder);
    ASSERT_TRUE(sway.maximize(recorder));
    EXPECT_TRUE(wait_until([&] { return sway.foreground_window() == recorder; }));
    EXPECT_FALSE(sway.is_minimized(recorder));
    ASSERT_TRUE(sway.restore(recorder));

    ASSERT_TRUE(sway.request_close(recorder));
    EXPECT_TRUE(wait_until([&] { return has_line("closed"); })) << file_text(recording_);
    EXPECT_EQ(recorder_->wait_exit(10), 0);
    EXPECT_FALSE(sway.minimize(recorder)) << "a window that is gone";
    // What sway does not know goes to the X11 desktop.
    x11->add_window(7, "An X11 program");
    EXPECT_EQ(sway.window_title(7), "An X11 program");
}


}  // namespace
}  // namespace kelmtor
