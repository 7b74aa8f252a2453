// The window program's start from outside: what it says when it cannot start,
// a termination request in its first moments, and a second start beside a
// running one.
#include <gtest/gtest.h>

#include <opencv2/core.hpp>
#include <opencv2/imgcodecs.hpp>

#include <chrono>
#include <csignal>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "core/instance_lock.h"
#include "gui/kelmtor_process.h"
#include "platform/x11_test_window.h"
#include "support/ordinary_user.h"
#include "support/private_display.h"

namespace kelmtor {
namespace {

using namespace test;

const std::string kPalm =
    KELMTOR_SOURCE_ROOT "/../shared/testdata/hands/video/mps_open_palm_640x360.mp4";
const char* kTitle = "Kelmtor Gesture Controller";
const char* kStartError = "Kelmtor Start-up Error";

int count_lines(const std::string& text) {
    int n = 0;
    for (char c : text) n += c == '\n';
    return n;
}

// ---- no desktop ----

struct NoDisplay {
    const char* name;
    std::vector<std::pair<std::string, std::string>> env;
    std::vector<std::string> unset;
    std::vector<std::string> said;  // the line holds these
};

std::ostream& operator<<(std::ostream& out, const NoDisplay& c) {
    return out << c.name;
}

class WithoutADisplay : public ::testing::TestWithParam<NoDisplay> {};

// One line on the standard error and in "error.log" that names the display
// tried, and a failed start (not the toolkit's abort).
TEST_P(WithoutADisplay, OneLineSaysWhyAndTheStartFails) {
    const NoDisplay& c = GetParam();
    KelmtorProcess app({"--source", kPalm}, KelmtorProcess::Start{.env = c.env, .unset = c.unset});
    EXPECT_EQ(app.wait_exit(), 1) << app.output();
    const std::string out = app.output();
    EXPECT_EQ(count_lines(out), 1) << out;
    for (const auto& words : c.said) EXPECT_NE(out.find(words), std::string::npos) << out;
    const std::string line = out.substr(0, out.find('\n'));
    EXPECT_NE(app.error_log().find(line.substr(line.find(' ') + 1)), std::string::npos)
        << app.error_log();
}

INSTANTIATE_TEST_SUITE_P(
    Start, WithoutADisplay,
    ::testing::Values(NoDisplay{"DisplayUnset",
                                {},
                                {"DISPLAY", "WAYLAND_DISPLAY", "XDG_SESSION_TYPE"},
                                {"needs an X display", "DISPLAY is not set"}},
                      // No X server listens on this display number.
                      NoDisplay{"DeadDisplay",
                                {{"DISPLAY", ":917"}},
                                {"WAYLAND_DISPLAY", "XDG_SESSION_TYPE"},
                                {"could not open the X display :917"}},
                      NoDisplay{"WaylandWithoutXwayland",
                                {{"WAYLAND_DISPLAY", "wayland-0"}, {"XDG_SESSION_TYPE", "wayland"}},
                                {"DISPLAY"},
                                {"needs an X11 session or Xwayland", "Wayland"}}),
    [](const auto& info) { return std::string(info.param.name); });

// ---- what the terminal hears ----

// A run from start to end prints the program's own console lines and nothing
// of the libraries under it; the window toolkit's notes (here that there is
// no runtime folder) go to the error log.
TEST(TheTerminal, HearsOnlyTheProgramsOwnLines) {
    KelmtorProcess app({"--source", kPalm, "--frames", "40"},
                       KelmtorProcess::Start{.unset = {"XDG_RUNTIME_DIR"}});
    EXPECT_EQ(app.wait_exit(30), 0) << app.output();
    std::istringstream lines(app.output());
    int count = 0;
    for (std::string line; std::getline(lines, line); ++count)
        EXPECT_EQ(line.rfind("[", 0), 0u) << "not a console line: " << line;
    EXPECT_GT(count, 2);
    EXPECT_NE(app.error_log().find("The window toolkit says: QStandardPaths"), std::string::npos)
        << app.error_log();
}

// ---- a termination request before the handlers ----

class ARequestInTheFirstMoments : public ::testing::TestWithParam<int> {};

// A termination request that arrives before the program's handlers are in
// place waits for them, and then ends the program in order (status 0) before
// its window is built.
TEST_P(ARequestInTheFirstMoments, WaitsForTheHandlersAndEndsItInOrder) {
    KelmtorProcess app({"--source", kPalm}, KelmtorProcess::Start{.held_signals = {GetParam()}});
    EXPECT_EQ(app.wait_exit(10), 0) << app.output();
    EXPECT_EQ(app.event_log().find("KELMTOR APPLICATION STARTED"), std::string::npos);
}

INSTANTIATE_TEST_SUITE_P(Start, ARequestInTheFirstMoments,
                         ::testing::Values(SIGTERM, SIGINT, SIGHUP), [](const auto& info) {
                             return info.param == SIGTERM  ? "Sigterm"
                                    : info.param == SIGINT ? "Sigint"
                                                           : "Sighup";
                         });

// ---- fatal start-up errors ----

struct Failure {
    const char* name;
    // "PICTURE": a 1 x 1 picture; "FILES": the folder that holds it, with a
    // file "locked.mp4" only its owner (root) may read.
    std::vector<std::string> args;
    bool without_runtime;           // an empty folder of inference files
    std::string title;              // of the error box
    std::vector<std::string> said;  // in the box's text, on the standard error and in the log
    int status;
    bool as_ordinary_user = false;  // where rights matter (root reads anything)
};

std::ostream& operator<<(std::ostream& out, const Failure& c) {
    return out << c.name;
}

class AFailedStart : public ::testing::TestWithParam<Failure> {};

// The error box with a sentence for the user, the same text on the standard
// error and in "error.log", no main window, and a status that says it failed.
TEST_P(AFailedStart, ShowsTheBoxAndLogsWhy) {
    const Failure& c = GetParam();
    TempDir files;
    cv::imwrite((files / "dot.png").string(), cv::Mat(1, 1, CV_8UC3, cv::Scalar(90, 120, 150)));
    write_text(files / "locked.mp4", "");
    namespace fs = std::filesystem;
    fs::permissions(files / "locked.mp4", fs::perms::owner_read | fs::perms::owner_write);
    fs::permissions(files.path(), fs::perms::others_read | fs::perms::others_exec,
                    fs::perm_options::add);
    std::vector<std::string> args = c.args;
    std::vector<std::string> said = c.said;
    for (auto* texts : {&args, &said}) {
        for (auto& a : *texts) {
            for (const auto& [word, path] :
                 {std::pair<std::string, fs::path>{"PICTURE", files / "dot.png"},
                  {"FILES", files.path()}}) {
                if (const auto at = a.find(word); at != std::string::npos)
                    a.replace(at, word.size(), path.string());
            }
        }
    }
    KelmtorProcess::Start start;
    if (c.without_runtime) start.env = {{"KELMTOR_RUNTIME_DIR", files.path().string()}};
    std::optional<OrdinaryUser> user;
    if (c.as_ordinary_user) {
        if (!user.emplace().ok()) GTEST_SKIP() << "only root makes the ordinary user";
        start.user = &*user;
    }

    X11Observer x;
    KelmtorProcess app(args, start);
    const Window box = x.find_titled(c.title, 15000);
    ASSERT_NE(box, 0u) << app.output();
    EXPECT_EQ(x.find_titled(kTitle, 100), 0u);
    for (const auto& words : said) {
        EXPECT_NE(app.output().find(words), std::string::npos) << words << "\n" << app.output();
        EXPECT_NE(app.error_log().find(words), std::string::npos) << words << "\n"
                                                                  << app.error_log();
    }
    EXPECT_NE(app.error_log().find(c.title + ": "), std::string::npos) << app.error_log();
    x.request_close(box);
    EXPECT_EQ(app.wait_exit(), c.status);
}

INSTANTIATE_TEST_SUITE_P(
    Start, AFailedStart,
    ::testing::Values(
        Failure{"PictureTooSmallToCrop",
                {"--source", "PICTURE"},
                false,
                kStartError,
                {"at 1 x 1 pixels, it is too small to cut to the shape of the screen",
                 "Please choose a larger picture or video."},
                1},
        // Which video could not be played, and why.
        Failure{"NotAVideo",
                {"--source", KELMTOR_SOURCE_ROOT "/README.md"},
                false,
                "Camera Access Error",
                {"Kelmtor could not play the video: " KELMTOR_SOURCE_ROOT
                 "/README.md is no video Kelmtor can play."},
                1},
        Failure{"NoSuchVideo",
                {"--source", "FILES/gone.mp4"},
                false,
                "Camera Access Error",
                {"Kelmtor could not play the video: there is no file FILES/gone.mp4."},
                1},
        Failure{"AFolderAsVideo",
                {"--source", "FILES"},
                false,
                "Camera Access Error",
                {"Kelmtor could not play the video: FILES is a folder, not a video "
                 "file."},
                1},
        Failure{"AnUnreadableVideo",
                {"--source", "FILES/locked.mp4"},
                false,
                "Camera Access Error",
                {"Kelmtor could not play the video: FILES/locked.mp4 cannot be read "
                 "(Permission denied)."},
                1,
                true},
        Failure{"NoCamera",
                {},
                false,
                "Camera Access Error",
                {"Kelmtor could not access your webcam."},
                1},
        Failure{"NoInferenceLibrary",
                {"--source", kPalm},
                true,
                kStartError,
                {"Kelmtor could not load its hand-tracking files", "inference library"},
                3}),
    [](const auto& info) { return std::string(info.param.name); });

// ---- one program per application directory ----

const std::string kQuiet =
    "[settings]\ntwo_hand_mode = 0\nshow_shortcuts_on_focus = 0\nopacity = 65\nalways_on_top = 1\n";

// `kelmtor --toggle` beside a running one does what Alt+H does: the window in
// front turns click-through and hands the foreground on; the next fetches it
// back, solid and in front. For desktops where Alt+H cannot be had.
TEST(ASecondStart, WithToggleDoesWhatTheHotKeyDoes) {
    X11Observer x;
    TestWindow other(x, "Another program", 200, 200, 600, 400);
    KelmtorProcess first({"--source", kPalm}, kQuiet);
    const Window w = x.find_titled(kTitle, 15000);
    ASSERT_NE(w, 0u) << first.output();
    ASSERT_TRUE(x.wait_until([&] { return x.active_window() == w; }, 5000));
    std::this_thread::sleep_for(std::chrono::milliseconds(600));
    x.settle_active_window();
    ASSERT_EQ(x.active_window(), w);

    KelmtorProcess toggle({"--toggle"}, KelmtorProcess::Start{.folder = first.dir()});
    EXPECT_EQ(toggle.wait_exit(10), 0) << toggle.output();
    EXPECT_NE(toggle.output().find("it did what Alt+H does"), std::string::npos) << toggle.output();
    EXPECT_TRUE(x.wait_until([&] { return x.opacity(w).value_or(1) < 0.9; }, 5000));
    EXPECT_TRUE(x.wait_until([&] { return x.active_window() == other.id(); }, 5000));
    EXPECT_TRUE(x.wait_until(
        [&] {
            return first.output().find("Kelmtor Click-Through (--toggle)") != std::string::npos;
        },
        5000))
        << first.output();

    KelmtorProcess again({"--toggle"}, KelmtorProcess::Start{.folder = first.dir()});
    EXPECT_EQ(again.wait_exit(10), 0) << again.output();
    EXPECT_TRUE(x.wait_until([&] { return x.active_window() == w; }, 5000));
    EXPECT_TRUE(x.wait_until([&] { return x.opacity(w).value_or(1) > 0.99; }, 5000));
    EXPECT_TRUE(x.wait_until(
        [&] { return first.output().find("Kelmtor Focused (--toggle)") != std::string::npos; },
        5000))
        << first.output();

    first.signal(SIGTERM);
    EXPECT_EQ(first.wait_exit(), 0);
}

// A second start beside a running one fetches the running window from behind
// another program (solid, in front) and ends at once: one window, status 0.
TEST(ASecondStart, BringsTheRunningWindowToTheFrontAndEnds) {
    X11Observer x;
    KelmtorProcess first({"--source", kPalm}, kQuiet);
    const Window w = x.find_titled(kTitle, 15000);
    ASSERT_NE(w, 0u) << first.output();
    // In front after its start (a hide and a show in the first few hundred milliseconds).
    ASSERT_TRUE(x.wait_until([&] { return x.active_window() == w; }, 5000));
    std::this_thread::sleep_for(std::chrono::milliseconds(600));
    x.settle_active_window();
    TestWindow other(x, "Another program", 200, 200, 600, 400);
    x.activate(other.id());
    ASSERT_TRUE(x.wait_until([&] { return x.opacity(w).value_or(1) < 0.9; }, 5000))
        << "click-through behind the other program: active " << x.active_window() << " other "
        << other.id() << " opacity " << x.opacity(w).value_or(-1) << "\n"
        << first.output();

    KelmtorProcess second({"--source", kPalm}, KelmtorProcess::Start{.folder = first.dir()});
    EXPECT_EQ(second.wait_exit(10), 0) << second.output();
    EXPECT_NE(second.output().find("Kelmtor is already running"), std::string::npos)
        << second.output();
    EXPECT_TRUE(x.wait_until([&] { return x.active_window() == w; }, 5000));
    EXPECT_TRUE(x.wait_until([&] { return x.opacity(w).value_or(1) > 0.99; }, 5000));
    EXPECT_NE(first.output().find("Started again: the window came to the front"),
              std::string::npos);
    int windows = 0;
    for (auto id : x.atoms(x.root(), "_NET_CLIENT_LIST")) windows += x.title(id) == kTitle;
    EXPECT_EQ(windows, 1);

    first.signal(SIGTERM);
    EXPECT_EQ(first.wait_exit(), 0);
}

// When the running one does not answer (here a holder of the lock that is no
// program at all), the second start says that Kelmtor is already running, in
// a box, and fails without a window of its own.
TEST(ASecondStart, SaysKelmtorIsRunningWhenItCannotFetchIt) {
    TempDir folder;
    InstanceLock holder(folder.path());
    ASSERT_EQ(holder.acquire(), InstanceLock::State::acquired);
    X11Observer x;
    KelmtorProcess second({"--source", kPalm}, KelmtorProcess::Start{.folder = folder.path()});
    const Window box = x.find_titled("Kelmtor", 15000);
    ASSERT_NE(box, 0u) << second.output();
    EXPECT_EQ(x.find_titled(kTitle, 100), 0u);
    EXPECT_NE(second.output().find("Kelmtor is already running"), std::string::npos);
    x.request_close(box);
    EXPECT_EQ(second.wait_exit(), 1);
}

// A second start on another display is told where the running one is, in a
// box on its own display, and fails; the running window stays where it is.
TEST(ASecondStart, OnAnotherDisplayIsToldWhereTheRunningOneIs) {
    X11Observer x;
    KelmtorProcess first({"--source", kPalm}, kQuiet);
    ASSERT_NE(x.find_titled(kTitle, 15000), 0u) << first.output();
    PrivateDisplay elsewhere(1280, 720);
    ASSERT_TRUE(elsewhere.ok()) << elsewhere.log();
    KelmtorProcess second(
        {"--source", kPalm},
        KelmtorProcess::Start{.env = {{"DISPLAY", elsewhere.name()}}, .folder = first.dir()});
    X11Observer there(elsewhere.name().c_str());
    const Window box = there.find_unmanaged_titled("Kelmtor", 15000);
    ASSERT_NE(box, 0u) << second.output();
    std::string display = std::getenv("DISPLAY");
    display = display.substr(0, display.find('.', display.rfind(':')));
    EXPECT_NE(second.output().find("Kelmtor is already running on the display " + display +
                                   ", not on this one (" + elsewhere.name() + ")"),
              std::string::npos)
        << second.output();
    there.send_delete(box);
    EXPECT_EQ(second.wait_exit(), 1) << second.output();
    EXPECT_EQ(first.output().find("Started again"), std::string::npos) << first.output();
    first.signal(SIGTERM);
    EXPECT_EQ(first.wait_exit(), 0);
}

// ---- a settings folder the user cannot write ----

// An ordinary user's program in a folder the user may not write (a read-only
// home): a box says what cannot be kept and that it runs anyway; a second
// start still finds the first and fetches its window.
TEST(AReadOnlySettingsFolder, IsSaidAndTheProgramStillRunsOnce) {
    OrdinaryUser user;
    if (!user.ok()) GTEST_SKIP() << "only root can make users for this test";
    X11Observer x;
    TempDir roots;  // the user may read it, not write it
    KelmtorProcess first({"--source", kPalm},
                         KelmtorProcess::Start{.folder = roots.path(), .user = &user});
    const Window box = x.find_titled("Kelmtor", 15000);
    ASSERT_NE(box, 0u) << first.output();
    EXPECT_NE(first.output().find("cannot write in its settings folder (" + first.dir().string()),
              std::string::npos)
        << first.output();
    EXPECT_NE(first.output().find("It runs"), std::string::npos) << first.output();
    x.request_close(box);
    const Window w = x.find_titled(kTitle, 15000);
    ASSERT_NE(w, 0u) << first.output();

    KelmtorProcess second({"--source", kPalm},
                          KelmtorProcess::Start{.folder = first.dir(), .user = &user});
    EXPECT_EQ(second.wait_exit(10), 0) << second.output();
    EXPECT_NE(second.output().find("its window is in front now"), std::string::npos)
        << second.output();
    int windows = 0;
    for (auto id : x.atoms(x.root(), "_NET_CLIENT_LIST")) windows += x.title(id) == kTitle;
    EXPECT_EQ(windows, 1);
    first.signal(SIGTERM);
    EXPECT_EQ(first.wait_exit(), 0);
}

}  // namespace
}  // namespace kelmtor
