// The Debian package, looked at from outside: unpacked with dpkg-deb into a
// scratch root, its files and control data are what a Debian or Ubuntu user
// installs, and the unpacked program runs on the test display with a scratch
// home, keeping every file of the user in the XDG folders and writing nothing
// under its own tree.
//
// Run by scripts/test.sh with KELMTOR_LINUX_DEB set to the package.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <array>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "platform/desktop.h"
#include "support/child_process.h"
#include "support/temp_dir.h"

// Xlib's macros after OpenCV's headers.
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

#include "platform/x11_test_window.h"

namespace kelmtor {
namespace {

namespace fs = std::filesystem;
using namespace test;

const char* kTitle = "Kelmtor Gesture Controller";
const char* kHelpTitle = "Training - Gestures & Shortcuts";
const fs::path kTwoHands =
    KELMTOR_SOURCE_ROOT "/../shared/testdata/hands/images/tfjs_two_open_hands.jpg";

// A clip of the screenshot gesture, made from the shared picture of two open
// hands: its left hand and that hand's mirror image slide in until the thumb
// tips touch (prepared), turn about the thumb tips until the index tips touch
// too (ready) and turn back (the screenshot). Numbered pictures f_000.png ...
void write_screenshot_clip(const fs::path& folder) {
    const cv::Mat picture = cv::imread(kTwoHands.string());
    ASSERT_FALSE(picture.empty()) << kTwoHands;
    const cv::Mat hand = picture(cv::Rect(0, 0, 360, picture.rows));
    const cv::Point2f thumb_tip(324, 205);  // of that hand, in the picture
    const int width = 1280, height = 720, gap = 20;
    int count = 0;
    const auto frame = [&](double degrees, double apart) {
        cv::Mat out(height, width, CV_8UC3, cv::Scalar(255, 255, 255));
        cv::Mat turn = cv::getRotationMatrix2D(thumb_tip, -degrees, 1.0);
        turn.at<double>(0, 2) += width / 2.0 - gap / 2.0 - apart - thumb_tip.x;
        turn.at<double>(1, 2) += height / 2.0 + 40 - thumb_tip.y;
        cv::Mat placed, mask;
        cv::warpAffine(hand, placed, turn, out.size(), cv::INTER_LINEAR, cv::BORDER_CONSTANT,
                       cv::Scalar(255, 255, 255));
        cv::warpAffine(cv::Mat(hand.size(), CV_8UC1, cv::Scalar(255)), mask, turn, out.size());
        placed.copyTo(out, mask);
        cv::Mat left = out(cv::Rect(0, 0, width / 2, height)), mirrored;
        cv::flip(left, mirrored, 1);
        mirrored.copyTo(out(cv::Rect(width / 2, 0, width / 2, height)));
        char name[32];
        std::snprintf(name, sizeof name, "f_%03d.png", count++);
        cv::imwrite((folder / name).string(), out);
    };
    // Each step held for a while: the program skips the frames it is too late for.
    const double touching = 24;  // degrees that bring the index tips together
    for (int i = 0; i < 20; ++i) frame(0, 300 - 15 * i);
    for (int i = 0; i < 30; ++i) frame(0, 0);
    for (int i = 0; i <= 10; ++i) frame(touching * i / 10, 0);
    for (int i = 0; i < 30; ++i) frame(touching, 0);
    for (int i = 10; i >= 0; --i) frame(touching * i / 10, 0);
    for (int i = 0; i < 30; ++i) frame(0, 0);
}

// Runs a tool to its end; its standard output and errors.
std::string run(std::vector<std::string> argv, int* status) {
    const TempDir out;
    ChildProcess child(std::move(argv),
                       {.output = out / "out.txt", .with_errors = true, .cwd = {}, .env = {}});
    *status = child.wait_exit(120);
    return read_text(out / "out.txt");
}

// Every file and link under a folder with its size and time of change.
std::map<std::string, std::pair<std::uintmax_t, std::int64_t>> listing(const fs::path& root) {
    std::map<std::string, std::pair<std::uintmax_t, std::int64_t>> files;
    for (const auto& entry : fs::recursive_directory_iterator(root)) {
        struct stat st {};
        lstat(entry.path().c_str(), &st);
        files[fs::relative(entry.path(), root).string()] = {
            static_cast<std::uintmax_t>(st.st_size),
            static_cast<std::int64_t>(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec};
    }
    return files;
}

class LinuxPackage : public ::testing::Test {
  protected:
    void SetUp() override {
        const char* deb = std::getenv("KELMTOR_LINUX_DEB");
        if (!deb) GTEST_SKIP() << "KELMTOR_LINUX_DEB is not set";
        deb_ = deb;
        int status = -1;
        const auto out = run({"/usr/bin/dpkg-deb", "-x", deb_, root_.path().string()}, &status);
        ASSERT_EQ(status, 0) << out;
    }
    std::string field(const std::string& name) {
        int status = -1;
        std::string value = run({"/usr/bin/dpkg-deb", "-f", deb_, name}, &status);
        EXPECT_EQ(status, 0) << value;
        while (!value.empty() && value.back() == '\n') value.pop_back();
        return value;
    }

    std::string deb_;
    TempDir root_;
};

// The three programs, the private inference library they find through their
// RUNPATH, the models, assets and guide, the menu entry and icon, the manual
// pages and the licences; nothing outside /usr; Depends computed from the
// programs' libraries.
TEST_F(LinuxPackage, HoldsTheInstalledProgramAndDescribesIt) {
    const fs::path usr = root_.path() / "usr";
    std::set<std::string> files;
    for (const auto& entry : fs::recursive_directory_iterator(root_.path()))
        if (!entry.is_directory()) files.insert(fs::relative(entry.path(), root_.path()).string());
    std::vector<std::string> wanted{
        "usr/bin/kelmtor",
        "usr/bin/kelmtor-track",
        "usr/bin/kelmtor-replay",
        "usr/lib/x86_64-linux-gnu/kelmtor/libtensorflowlite_c.so",
        "usr/share/kelmtor/K-logo-glass.png",
        "usr/share/kelmtor/kelmtor.ico",
        "usr/share/kelmtor/README.md",
        "usr/share/applications/kelmtor.desktop",
        "usr/share/doc/kelmtor/copyright",
        "usr/share/doc/kelmtor/changelog.gz",
        "usr/share/man/man1/kelmtor.1.gz",
        "usr/share/man/man1/kelmtor-track.1.gz",
        "usr/share/man/man1/kelmtor-replay.1.gz",
        "usr/lib/udev/rules.d/70-kelmtor-uinput.rules",
    };
    for (const char* model :
         {"palm_detection_full", "palm_detection_lite", "hand_landmark_full", "hand_landmark_lite",
          "pose_detection", "pose_landmark_full", "pose_landmark_lite"})
        wanted.push_back(std::string("usr/share/kelmtor/models/") + model + ".tflite");
    // The guide's pictures, shown by the program's guide window.
    for (const auto& entry : fs::directory_iterator(KELMTOR_SOURCE_ROOT "/docs"))
        if (entry.path().extension() == ".png")
            wanted.push_back("usr/share/kelmtor/docs/" + entry.path().filename().string());
    for (int size : {16, 22, 24, 32, 48, 64, 128, 256}) {
        const std::string icon = "usr/share/icons/hicolor/" + std::to_string(size) + "x" +
                                 std::to_string(size) + "/apps/kelmtor.png";
        wanted.push_back(icon);
        const cv::Mat picture = cv::imread((root_.path() / icon).string(), cv::IMREAD_UNCHANGED);
        EXPECT_EQ(picture.cols, size) << icon;
        EXPECT_EQ(picture.rows, size) << icon;
        EXPECT_EQ(picture.channels(), 4) << icon << " has transparency";
    }
    for (const auto& f : wanted) EXPECT_TRUE(files.count(f)) << f << " is missing";
    for (const auto& f : files) EXPECT_EQ(f.rfind("usr/", 0), 0u) << f << " lies outside /usr";
    EXPECT_EQ(files.size(), wanted.size()) << "files beyond those listed";

    EXPECT_EQ(field("Package"), "kelmtor");
    EXPECT_EQ(field("Architecture"), "amd64");
    EXPECT_EQ(field("Version"), KELMTOR_VERSION);
    const std::string depends = field("Depends");
    // OpenCV is linked in; the picture libraries its codecs use are not.
    for (const char* dependency : {"libc6", "libqt6widgets6", "libpng16-16", "libjpeg62-turbo",
                                   "libx11-6", "libxtst6", "qt6-qpa-plugins"})
        EXPECT_NE(depends.find(dependency), std::string::npos) << dependency << " in " << depends;
    EXPECT_EQ(depends.find("libopencv"), std::string::npos) << depends;
    EXPECT_NE(depends.find("(>="), std::string::npos) << "versions from the symbols files";

    int status = -1;
    const std::string desktop_file = (usr / "share/applications/kelmtor.desktop").string();
    EXPECT_EQ((run({"/usr/bin/desktop-file-validate", desktop_file}, &status), status), 0)
        << run({"/usr/bin/desktop-file-validate", desktop_file}, &status);
    const std::string entry = read_text(desktop_file);
    EXPECT_NE(entry.find("\nExec=kelmtor\n"), std::string::npos) << entry;
    EXPECT_NE(entry.find("\nIcon=kelmtor\n"), std::string::npos) << entry;

    for (const char* program : {"kelmtor", "kelmtor-track", "kelmtor-replay"}) {
        const std::string dynamic =
            run({"/usr/bin/readelf", "-d", (usr / "bin" / program).string()}, &status);
        EXPECT_NE(dynamic.find("(RUNPATH)            Library runpath: [$ORIGIN/../lib/x86_64-linux-gnu/kelmtor]"),
                  std::string::npos)
            << program << ":\n"
            << dynamic;
        const std::string page =
            run({"/usr/bin/gzip", "-dc",
                 (usr / "share/man/man1" / (std::string(program) + ".1.gz")).string()},
                &status);
        EXPECT_NE(page.find("\n.TH "), std::string::npos) << program;
        EXPECT_NE(page.find("\n.SH OPTIONS\n"), std::string::npos) << program << " from its --help";
    }

    const std::string copyright = read_text(usr / "share/doc/kelmtor/copyright");
    for (const char* named : {"usr/lib/*/kelmtor/libtensorflowlite_c.so",
                              "usr/share/kelmtor/models/hand_landmark_full.tflite",
                              "usr/share/kelmtor/models/pose_detection.tflite", "OpenCV's core",
                              "License: Kelmtor and Apache-2.0 and BSD-3-Clause",
                              "License: Apache-2.0", "/usr/share/common-licenses/Apache-2.0"})
        EXPECT_NE(copyright.find(named), std::string::npos) << named;
}

// Debian's own checks of a package: lintian finds no error and no warning
// (an override, if ever needed, goes with its reason), and the description
// reads as Debian writes one: a synopsis, then paragraphs of text lines.
TEST_F(LinuxPackage, PassesLintian) {
    int status = -1;
    const std::string report = run({"/usr/bin/lintian", "--fail-on", "error,warning",
                                    "--no-tag-display-limit", "--info", deb_},
                                   &status);
    EXPECT_EQ(status, 0) << report;
    std::printf("lintian: %s\n", report.find("\nE: ") == std::string::npos &&
                                          report.find("\nW: ") == std::string::npos
                                      ? "no error, no warning"
                                      : report.c_str());

    const std::string description = field("Description");
    const auto first_break = description.find('\n');
    ASSERT_NE(first_break, std::string::npos) << description;
    const std::string synopsis = description.substr(0, first_break);
    EXPECT_EQ(description.find(synopsis, first_break), std::string::npos)
        << "the synopsis again in the description";
    std::istringstream lines(description.substr(first_break + 1));
    for (std::string line; std::getline(lines, line);) {
        EXPECT_EQ(line.rfind(' ', 0), 0u) << line;
        EXPECT_NE(line.rfind("  ", 0), 0u) << "shown as verbatim: " << line;
    }
    EXPECT_NE(field("Recommends").find("fonts-wqy-microhei"), std::string::npos);
}

// The X display as the test sees it: windows, keys and the screen.
struct Screen {
    X11Observer x;

    void key(KeySym sym) {
        Display* d = x.dpy();
        XTestFakeKeyEvent(d, XKeysymToKeycode(d, sym), True, 0);
        XTestFakeKeyEvent(d, XKeysymToKeycode(d, sym), False, 0);
        XSync(d, False);
    }
    std::array<int, 4> geometry(Window w) {
        XWindowAttributes a{};
        XGetWindowAttributes(x.dpy(), w, &a);
        int rx = 0, ry = 0;
        Window child;
        XTranslateCoordinates(x.dpy(), w, x.root(), 0, 0, &rx, &ry, &child);
        return {rx, ry, a.width, a.height};
    }
    // Pixels of a window that are plainly blue (a link's text).
    int blue_pixels(Window w) {
        const auto [left, top, width, height] = geometry(w);
        const auto shot = create_desktop()->screen().capture_screen();
        int count = 0;
        if (!shot) return 0;
        for (int py = std::max(top, 0); py < std::min(top + height, shot->height); ++py) {
            for (int px = std::max(left, 0); px < std::min(left + width, shot->width); ++px) {
                const auto* p = &shot->rgb[(static_cast<std::size_t>(py) * shot->width + px) * 3];
                if (p[2] > 180 && p[0] < 90 && p[1] < 90) ++count;
            }
        }
        return count;
    }
};

// The unpacked program, read-only, with a home of its own, on a clip of the
// screenshot gesture: its settings, logs, training progress and screenshot
// land in the XDG folders of that home, made with the user's umask; the help
// window finds the user's guide of the package; the unpacked tree is left as
// it was.
// The udev rule that lets the seat's user open /dev/uinput (Kelmtor's own
// input devices in Wayland sessions), applied at once by the postinst, and its
// consequence said in the description.
TEST_F(LinuxPackage, GivesTheSeatsUserUinputAndSaysWhatThatMeans) {
    const std::string rule =
        read_text(root_.path() / "usr/lib/udev/rules.d/70-kelmtor-uinput.rules");
    EXPECT_NE(rule.find("\nKERNEL==\"uinput\", SUBSYSTEM==\"misc\", TAG+=\"uaccess\", "
                        "OPTIONS+=\"static_node=uinput\"\n"),
              std::string::npos)
        << rule;
    const std::string description = field("Description");
    for (const char* words : {"/dev/uinput", "udev rule", "any program of that user"})
        EXPECT_NE(description.find(words), std::string::npos) << words << " in " << description;

    const TempDir control;
    int status = -1;
    const auto out =
        run({"/usr/bin/dpkg-deb", "-e", deb_, (control.path() / "DEBIAN").string()}, &status);
    ASSERT_EQ(status, 0) << out;
    const fs::path postinst = control.path() / "DEBIAN/postinst";
    ASSERT_TRUE(fs::exists(postinst));
    EXPECT_NE(fs::status(postinst).permissions() & fs::perms::owner_exec, fs::perms::none);
    // Without udev (a container, a chroot) it does nothing and succeeds.
    EXPECT_EQ((run({"/usr/bin/env", "PATH=/nonexistent", "/bin/sh", postinst.string(), "configure"},
                   &status),
               status),
              0);
}

TEST_F(LinuxPackage, KeepsTheUsersFilesInTheHomeAndNothingInItsOwnTree) {
    const TempDir home, elsewhere, out, clip;
    write_screenshot_clip(clip.path());
    ASSERT_EQ(std::system(("chmod -R a-w " + root_.path().string()).c_str()), 0);
    const auto before = listing(root_.path());
    for (const char* variable : {"XDG_CONFIG_HOME", "XDG_STATE_HOME", "XDG_DATA_HOME",
                                 "KELMTOR_RUNTIME_DIR", "XDG_SESSION_TYPE", "WAYLAND_DISPLAY"})
        unsetenv(variable);
    const mode_t old_mask = umask(022);

    Screen screen;
    ChildProcess app(
        {(root_.path() / "usr/bin/kelmtor").string(), "--source", (clip / "f_%03d.png").string()},
        {.output = out / "stdout.txt",
         .with_errors = true,
         .cwd = elsewhere.path(),
         .env = {{"HOME", home.path().string()}}});
    umask(old_mask);
    const Window main = screen.x.find_titled(kTitle, 60000);
    ASSERT_NE(main, 0u) << read_text(out / "stdout.txt");
    const fs::path shots = home / "Pictures/Kelmtor";
    EXPECT_TRUE(screen.x.wait_until(
        [&] {
            std::error_code ec;
            return fs::is_directory(shots, ec) && !fs::is_empty(shots, ec);
        },
        90000))
        << "no screenshot\n"
        << read_text(out / "stdout.txt");
    // "r" on the focused window opens the help window; its link to the guide
    // is blue text, shown only when the guide is there.
    screen.x.activate(main);
    EXPECT_TRUE(screen.x.wait_until([&] { return screen.x.active_window() == main; }, 5000));
    screen.key(XK_r);
    const Window help = screen.x.find_titled(kHelpTitle, 15000);
    ASSERT_NE(help, 0u) << "no help window\n" << read_text(out / "stdout.txt");
    std::this_thread::sleep_for(std::chrono::milliseconds(800));
    EXPECT_GT(screen.blue_pixels(help), 50) << "no link to the guide in the help window";
    screen.key(XK_Escape);
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    screen.key(XK_x);
    EXPECT_EQ(app.wait_exit(30), 0) << read_text(out / "stdout.txt");

    const fs::path config = home / ".config/kelmtor", state = home / ".local/state/kelmtor",
                   data = home / ".local/share/kelmtor";
    EXPECT_NE(read_text(config / "configfile.ini").find("folder = Kelmtor"), std::string::npos);
    const std::string events = read_text(state / "event.log");
    EXPECT_NE(events.find("APP: KELMTOR APPLICATION STARTED"), std::string::npos) << events;
    EXPECT_NE(events.find("APP: KELMTOR APPLICATION CLOSED"), std::string::npos) << events;
    EXPECT_TRUE(fs::exists(state / "error.log"));
    EXPECT_TRUE(fs::exists(data / "training_progress.json"));
    for (const auto& folder : {config, state, data, shots}) {
        EXPECT_EQ(fs::status(folder).permissions() & fs::perms::all,
                  fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                      fs::perms::others_read | fs::perms::others_exec)
            << folder;
    }
    std::error_code ec;
    for (const auto& shot : fs::directory_iterator(shots, ec)) {
        EXPECT_EQ(shot.path().filename().string().rfind("Screenshot_", 0), 0u) << shot.path();
        EXPECT_EQ(cv::imread(shot.path().string()).cols, 1920) << shot.path();
    }
    EXPECT_NE(events.find("APP: Screenshot Saved to " + shots.string()), std::string::npos)
        << events;
    EXPECT_TRUE(fs::is_empty(elsewhere.path())) << "nothing in the working folder";
    EXPECT_EQ(listing(root_.path()), before) << "the unpacked tree changed";
    if (std::system(("chmod -R u+w " + root_.path().string()).c_str()) != 0) ADD_FAILURE();
}

}  // namespace
}  // namespace kelmtor
