// The zipped Windows program under Wine on the test display, looked at from
// outside: unzipped into a folder of its own and run from another one with
// nothing of ours on the path, it finds the same hands as the Linux build,
// opens its window, moves the real pointer with the fingertip and ends in order.
//
// The setup, run silently, installs for the user alone, and its uninstaller
// leaves only the user's files.
//
// Run by scripts/test-windows.sh with KELMTOR_WINDOWS_ZIP set to the zip and
// KELMTOR_WINDOWS_SETUP to the setup.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <opencv2/imgcodecs.hpp>
#include <opencv2/videoio.hpp>
#include <set>
#include <sstream>
#include <thread>
#include <string>
#include <vector>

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

const fs::path kTestData = KELMTOR_SOURCE_ROOT "/../shared/testdata/hands";
const char* kTitle = "Kelmtor Gesture Controller";

std::string wine() {
    const char* w = std::getenv("KELMTOR_WINE");
    return w ? w : "/usr/lib/wine/wine64";
}

// A Linux path as the Windows programs see it (Wine's Z: drive is /).
std::string windows_path(const fs::path& p) {
    return "Z:" + fs::absolute(p).string();
}

// Runs a program to its end and gives its output.
std::string run(std::vector<std::string> argv, const fs::path& cwd, int* status,
                double seconds = 600) {
    const TempDir out;
    ChildProcess child(std::move(argv), {.output = out / "stdout.txt", .cwd = cwd, .env = {}});
    *status = child.wait_exit(seconds);
    return read_text(out / "stdout.txt");
}

class WindowsPackage : public ::testing::Test {
  protected:
    void SetUp() override {
        const char* zip = std::getenv("KELMTOR_WINDOWS_ZIP");
        if (!zip) GTEST_SKIP() << "KELMTOR_WINDOWS_ZIP is not set";
        int status = -1;
        run({"/usr/bin/unzip", "-q", zip, "-d", unpacked_.path().string()}, unpacked_.path(),
            &status);
        ASSERT_EQ(status, 0);
        for (const auto& entry : fs::directory_iterator(unpacked_.path())) folder_ = entry.path();
        ASSERT_TRUE(fs::exists(folder_ / "kelmtor.exe")) << folder_;
    }
    // A Windows program of the package, started from another folder.
    std::vector<std::string> command(const std::string& exe, std::vector<std::string> args) {
        std::vector<std::string> argv{wine(), windows_path(folder_ / exe)};
        argv.insert(argv.end(), args.begin(), args.end());
        return argv;
    }

    struct Output {
        int status = -1;
        std::string text;
    };
    // A tool of the Linux build and the same tool of the package, each run
    // with its own arguments.
    std::pair<Output, Output> run_both(const std::string& linux_binary,
                                       std::vector<std::string> linux_args, const std::string& exe,
                                       const std::vector<std::string>& windows_args) {
        Output on_linux, on_windows;
        linux_args.insert(linux_args.begin(), linux_binary);
        setenv("KELMTOR_RUNTIME_DIR", KELMTOR_SOURCE_ROOT "/.cache", 1);
        on_linux.text = run(linux_args, elsewhere_.path(), &on_linux.status);
        unsetenv("KELMTOR_RUNTIME_DIR");
        on_windows.text = run(command(exe, windows_args), elsewhere_.path(), &on_windows.status);
        return {on_linux, on_windows};
    }

    TempDir unpacked_;
    TempDir elsewhere_;  // the working folder of the Windows programs
    fs::path folder_;
};

std::vector<fs::path> shared_pictures() {
    std::vector<fs::path> pictures;
    for (const auto& entry : fs::directory_iterator(kTestData / "images"))
        pictures.push_back(entry.path());
    std::sort(pictures.begin(), pictures.end());
    return pictures;
}

// The first frames of the finger-spelling clip as numbered pictures
// (f_000.png, ...): the Windows build plays no video files of this kind.
std::vector<fs::path> finger_spelling_frames(const fs::path& folder, int most) {
    cv::VideoCapture clip((kTestData / "video" / "tfjs_asl_hand.25fps.mp4").string());
    std::vector<fs::path> files;
    cv::Mat frame;
    while (static_cast<int>(files.size()) < most && clip.read(frame)) {
        char name[32];
        std::snprintf(name, sizeof name, "f_%03zu.png", files.size());
        files.push_back(folder / name);
        cv::imwrite(files.back().string(), frame);
    }
    return files;
}

// How far the hands of the Windows build's track tool lie from the Linux
// build's on the same input.
struct HandsComparison {
    int hands = 0;       // hands compared
    double worst = 0.0;  // the largest landmark distance, in pixels
};

class WindowsTrackTool : public WindowsPackage {
  protected:
    // Runs both track tools with these options, the Linux one on its files and
    // the Windows one on its own, and checks that they give results for the
    // same frames with the same hands.
    HandsComparison compare(const std::vector<std::string>& options,
                            const std::vector<fs::path>& linux_files,
                            const std::vector<fs::path>& windows_files) {
        std::vector<std::string> linux_args = options, windows_args = options;
        for (const auto& f : linux_files) linux_args.push_back(f.string());
        for (const auto& f : windows_files) windows_args.push_back(windows_path(f));
        const auto [on_linux, on_windows] =
            run_both(KELMTOR_TRACK_BINARY, linux_args, "kelmtor-track.exe", windows_args);
        HandsComparison c;
        EXPECT_EQ(on_linux.status, 0);
        EXPECT_EQ(on_windows.status, 0) << on_windows.text;
        if (on_linux.status != 0 || on_windows.status != 0) return c;
        const auto a = nlohmann::json::parse(on_linux.text)["results"];
        const auto b = nlohmann::json::parse(on_windows.text)["results"];
        EXPECT_EQ(a.size(), b.size()) << "results";
        for (std::size_t i = 0; i < std::min(a.size(), b.size()); ++i) {
            const std::string name = a[i]["file"];
            EXPECT_EQ(a[i]["hands"].size(), b[i]["hands"].size()) << name;
            if (a[i]["hands"].size() != b[i]["hands"].size()) continue;
            const double w = a[i]["width"], h = a[i]["height"];
            for (std::size_t k = 0; k < a[i]["hands"].size(); ++k) {
                const auto& ha = a[i]["hands"][k];
                const auto& hb = b[i]["hands"][k];
                EXPECT_EQ(ha["label"], hb["label"]) << name;
                ++c.hands;
                for (int j = 0; j < 21; ++j) {
                    const double dx = (ha["landmarks"][j][0].get<double>() -
                                       hb["landmarks"][j][0].get<double>()) *
                                      w;
                    const double dy = (ha["landmarks"][j][1].get<double>() -
                                       hb["landmarks"][j][1].get<double>()) *
                                      h;
                    c.worst = std::max(c.worst, std::hypot(dx, dy));
                }
            }
        }
        return c;
    }
};

// The hands of each shared picture, each picture on its own: the same hands,
// every landmark within half a pixel.
TEST_F(WindowsTrackTool, FindsTheSameHandsAsTheLinuxBuild) {
    const auto c = compare({}, shared_pictures(), shared_pictures());
    EXPECT_GE(c.hands, 10) << "the shared pictures show hands";
    EXPECT_LE(c.worst, 0.5) << "pixels between the two builds' landmarks";
    std::printf("%d hands, largest landmark difference %.4f px\n", c.hands, c.worst);
}

// A Motion-JPEG AVI file, the kind of video the Windows build plays, tracked
// frame by frame: every frame, with the hands the Linux build finds in the
// same frames decoded by the same reader (FFmpeg, which plays it on Linux,
// decodes JPEG to slightly different pixels).
TEST_F(WindowsTrackTool, PlaysAMotionJpegVideo) {
    const TempDir dir;
    const auto frames = finger_spelling_frames(dir.path(), 50);
    ASSERT_EQ(frames.size(), 50u);
    const fs::path avi = dir / "clip.avi";
    {
        const cv::Mat first = cv::imread(frames[0].string());
        cv::VideoWriter writer(avi.string(), cv::CAP_OPENCV_MJPEG,
                               cv::VideoWriter::fourcc('M', 'J', 'P', 'G'), 25, first.size());
        ASSERT_TRUE(writer.isOpened());
        for (const auto& f : frames) writer.write(cv::imread(f.string()));
    }
    std::vector<fs::path> decoded;
    cv::VideoCapture reader(avi.string(), cv::CAP_OPENCV_MJPEG);
    for (cv::Mat frame; reader.read(frame);) {
        decoded.push_back(dir / ("d_" + std::to_string(decoded.size() + 100) + ".png"));
        cv::imwrite(decoded.back().string(), frame);
    }
    ASSERT_EQ(decoded.size(), 50u);
    const auto c = compare({"--video"}, decoded, {avi});
    EXPECT_GE(c.hands, 45);
    // Tracked from frame to frame, each frame's crop follows the last frame's
    // landmarks, so the builds' differences in the last bits (0.01 px on
    // single pictures) carry on and grow: 1.4 px here after 50 frames.
    EXPECT_LE(c.worst, 2.0) << "pixels between the two builds' landmarks";
    std::printf("%d hands, largest landmark difference %.4f px\n", c.hands, c.worst);
}

// The finger-spelling clip as numbered pictures: the Windows replay prints the
// same actions as the Linux one, every hand free to act.
TEST_F(WindowsPackage, ReplayActsAsTheLinuxBuild) {
    const TempDir frames;
    const fs::path settings = fs::path(KELMTOR_SOURCE_ROOT) / "bench" / "every_hand_acts.ini";
    std::vector<std::string> linux_args{"--fps", "25", "--config", settings.string()},
        windows_args{"--fps", "25", "--config", windows_path(settings)};
    for (const auto& file : finger_spelling_frames(frames.path(), 120)) {
        linux_args.push_back(file.string());
        windows_args.push_back(windows_path(file));
    }
    const auto [on_linux, on_windows] =
        run_both(KELMTOR_REPLAY_BINARY, linux_args, "kelmtor-replay.exe", windows_args);
    ASSERT_EQ(on_linux.status, 0) << on_linux.text;
    ASSERT_EQ(on_windows.status, 0) << on_windows.text;
    // The actions, their frames and their counts, and the frames with hands.
    // Pointer moves may differ by one or two where a landmark's last bits put
    // the fingertip on either side of the dead zone; timings differ by nature.
    const auto actions = [](const std::string& text) {
        std::string out;
        std::istringstream in(text);
        for (std::string line; std::getline(in, line);) {
            if (!line.empty() && line.back() == '\r') line.pop_back();
            if (line.rfind("frames:", 0) == 0) line = line.substr(0, line.find(", replayed"));
            if (line.rfind("frames:", 0) == 0 || line.find("ACTION:") != std::string::npos ||
                line.find("APP:") != std::string::npos)
                out += line + "\n";
        }
        return out;
    };
    EXPECT_EQ(actions(on_windows.text), actions(on_linux.text));
}

// The program itself on a numbered picture sequence of the finger-spelling
// clip: its window appears under its title, the index above the trackpad's top
// edge drives the real X pointer along the screen's top row, to the left and to
// the right of the screen, and after its frames it ends in order. The frames
// play in real time and loop: a busy machine drops some, as a camera does,
// so that one side may come before the other or only in a later loop.
TEST_F(WindowsPackage, TheProgramRunsOnFootageWithItsWindow) {
    const TempDir frames;
    const auto count = finger_spelling_frames(frames.path(), 1000).size();
    ASSERT_GT(count, 200u);
    const auto passes = 3 * count;

    X11Observer x;
    XTestFakeMotionEvent(x.dpy(), -1, 960, 540, 0);
    XSync(x.dpy(), False);

    const TempDir out;
    ChildProcess app(command("kelmtor.exe", {"--source", windows_path(frames / "f_%03d.png"),
                                             "--frames", std::to_string(passes)}),
                     {.output = out / "stdout.txt", .cwd = elsewhere_.path(), .env = {}});
    EXPECT_NE(x.find_titled(kTitle, 60000), 0u) << "no window titled " << kTitle;
    int left = 1920, right = -1;
    EXPECT_TRUE(x.wait_until(
        [&] {
            const auto [px, py] = x.pointer();
            if (py == 0) left = std::min(left, px), right = std::max(right, px);
            return left < 400 && right > 700;
        },
        90000))
        << "top row seen from x " << left << " to " << right;
    EXPECT_EQ(app.wait_exit(180), 0) << read_text(out / "stdout.txt");
    const std::string events = read_text(folder_ / "event.log");
    EXPECT_NE(events.find("APP: KELMTOR APPLICATION CLOSED"), std::string::npos) << events;
    EXPECT_TRUE(fs::exists(folder_ / "configfile.ini")) << "written beside the program";
}

// The build copies in every DLL the programs and plugins load: each one it
// ships is named by its file name in one of the licence files, and
// README-Windows.txt names each licence file.
TEST_F(WindowsPackage, NamesTheLicenceOfEveryLibraryItShips) {
    std::string licences;
    std::vector<std::string> licence_files;
    for (const auto& entry : fs::directory_iterator(folder_ / "licenses")) {
        licences += read_text(entry.path());
        licence_files.push_back(entry.path().filename().string());
    }
    int libraries = 0;
    for (const auto& entry : fs::recursive_directory_iterator(folder_)) {
        if (entry.path().extension() != ".dll") continue;
        ++libraries;
        EXPECT_NE(licences.find(entry.path().filename().string()), std::string::npos)
            << fs::relative(entry.path(), folder_) << " is named in no licence file";
    }
    EXPECT_GE(libraries, 10);
    const std::string readme = read_text(folder_ / "README-Windows.txt");
    for (const auto& name : licence_files)
        EXPECT_NE(readme.find(name), std::string::npos) << name << " in README-Windows.txt";
}

// ---- the setup ----

// A Windows program's output, stripped of Wine's line ends.
std::string trimmed(std::string text) {
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r' || text.back() == ' '))
        text.pop_back();
    return text;
}

// The setup run as a user runs it, silently, in the test's Wine prefix, and
// its uninstaller after it. The installed programs are looked at as the zip's
// are (the fixture's folder becomes the installed one).
class WindowsSetup : public WindowsTrackTool {
  protected:
    void SetUp() override {
        const char* setup = std::getenv("KELMTOR_WINDOWS_SETUP");
        if (!setup) GTEST_SKIP() << "KELMTOR_WINDOWS_SETUP is not set";
        setup_ = setup;
        WindowsTrackTool::SetUp();
        roaming_ = variable("APPDATA");
        local_ = variable("LOCALAPPDATA");
        ASSERT_FALSE(roaming_.empty());
        ASSERT_FALSE(local_.empty());
        // Asked to, the uninstaller empties the user's Pictures\Kelmtor: the
        // prefix's own folder, not the Unix home Wine links it to at first.
        pictures_ = on_disk(variable("USERPROFILE") + "\\Pictures");
        ASSERT_TRUE(fs::is_directory(pictures_)) << pictures_;
        ASSERT_FALSE(fs::is_symlink(pictures_))
            << pictures_ << " is " << fs::read_symlink(pictures_)
            << ": the test would remove the screenshots of the home it links to";
    }
    // A variable of the Windows user's environment ("C:\users\...").
    std::string variable(const std::string& name) {
        int status = -1;
        const std::string value =
            trimmed(run({wine(), "cmd", "/c", "echo", "%" + name + "%"}, elsewhere_.path(), &status));
        EXPECT_EQ(status, 0) << value;
        return value;
    }
    // Where a path of the C: drive lies in the Wine prefix.
    fs::path on_disk(const std::string& windows) {
        const char* prefix = std::getenv("WINEPREFIX");
        std::string rest = windows.substr(2);
        for (char& c : rest)
            if (c == '\\') c = '/';
        return fs::path(prefix ? prefix : "") / "drive_c" / rest.substr(1);
    }
    // A registry key's values as `reg query` prints them, empty when it is not there.
    std::string registry(const std::string& key) {
        int status = -1;
        const std::string text = run({wine(), "reg", "query", key}, elsewhere_.path(), &status);
        return status == 0 ? text : "";
    }
    void install() {
        int status = -1;
        const std::string out = run({wine(), setup_, "/S"}, elsewhere_.path(), &status);
        ASSERT_EQ(status, 0) << out;
    }
    // The uninstaller copies itself away, starts the copy and returns at
    // once: done when Wine has no program left running.
    void uninstall(const std::vector<std::string>& options) {
        std::vector<std::string> argv{wine(), windows_path(installed() / "Uninstall Kelmtor.exe")};
        argv.insert(argv.end(), options.begin(), options.end());
        int status = -1;
        const std::string out = run(argv, elsewhere_.path(), &status);
        ASSERT_EQ(status, 0) << out;
        run({(fs::path(wine()).parent_path() / "wineserver").string(), "-w"}, elsewhere_.path(),
            &status, 120);
        EXPECT_FALSE(fs::exists(installed())) << "the program's folder is still there";
        EXPECT_EQ(registry(kUninstallKey), "") << "the entry of installed apps is still there";
    }
    fs::path installed() { return on_disk(local_ + "\\Programs\\Kelmtor"); }
    fs::path shortcut() {
        return on_disk(roaming_ + "\\Microsoft\\Windows\\Start Menu\\Programs\\Kelmtor.lnk");
    }

    static constexpr const char* kUninstallKey =
        "HKCU\\Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Kelmtor";
    static constexpr const char* kRunKey = "HKCU\\Software\\Microsoft\\Windows\\CurrentVersion\\Run";
    std::string setup_, roaming_, local_;
    fs::path pictures_;
};

// Installed without administrator rights into the user's programs folder,
// with its Start-menu entry and its entry in the user's list of installed
// programs; the installed track tool finds the hands the Linux build finds,
// the installed program opens its window and keeps the user's files in the
// user's folders, and without Microsoft's C++ runtime says what to install;
// a silent uninstall removes the program, its shortcut, its entry and its
// login entry and leaves the user's files, unless asked to remove them too.
TEST_F(WindowsSetup, InstallsForTheUserAndUninstallsLeavingTheirFiles) {
    // 1. The silent install.
    install();
    ASSERT_TRUE(fs::exists(installed() / "kelmtor.exe")) << installed();
    for (const char* file : {"kelmtor-track.exe", "kelmtor-replay.exe", "installed.ini",
                             "Uninstall Kelmtor.exe", "README-Windows.txt", "licenses/Qt.txt",
                             "licenses/LGPL-3.0.txt", "licenses/OpenCV.txt",
                             "licenses/models-and-inference-library.txt",
                             "runtime/windows_amd64/tensorflowlite_c.dll",
                             "models/hand_landmark_full.tflite", "platforms/qwindows.dll"})
        EXPECT_TRUE(fs::exists(installed() / file)) << file;

    // 2. The Start-menu entry, to the installed program.
    ASSERT_TRUE(fs::exists(shortcut())) << shortcut();
    const std::string link = read_text(shortcut());
    EXPECT_NE(link.find("kelmtor.exe"), std::string::npos) << "the shortcut's target";

    // 3. The entry of "Installed apps": name, version, publisher, icon, size.
    const std::string entry = registry(kUninstallKey);
    for (const std::string& value :
         {std::string("DisplayName    REG_SZ    Kelmtor"),
          std::string("DisplayVersion    REG_SZ    ") + KELMTOR_VERSION,
          std::string("Publisher    REG_SZ    The Kelmtor developers"),
          std::string("DisplayIcon    REG_SZ    ") + local_ + "\\Programs\\Kelmtor\\kelmtor.exe,0",
          std::string("UninstallString    REG_SZ    \"") + local_ +
              "\\Programs\\Kelmtor\\Uninstall Kelmtor.exe\""})
        EXPECT_NE(entry.find(value), std::string::npos) << value << " in\n" << entry;
    const std::string size_field = "EstimatedSize    REG_DWORD    ";
    const auto size_at = entry.find(size_field + "0x");
    ASSERT_NE(size_at, std::string::npos) << entry;
    const long kilobytes = std::strtol(entry.c_str() + size_at + size_field.size(), nullptr, 16);
    EXPECT_GT(kilobytes, 20 * 1024) << "the size in KB";
    EXPECT_LT(kilobytes, 500 * 1024) << "the size in KB";

    // 4. The installed track tool on a shared picture of two hands.
    folder_ = installed();
    const fs::path picture = kTestData / "images" / "tfjs_two_open_hands.jpg";
    const auto hands = compare({}, {picture}, {picture});
    EXPECT_EQ(hands.hands, 2);
    EXPECT_LE(hands.worst, 0.5) << "pixels between the two builds' landmarks";

    // 5. The installed program opens its window on footage and ends; its
    // settings and training files in the roaming folder, its logs in the
    // local one, nothing in its own folder.
    std::set<std::string> before;
    for (const auto& e : fs::recursive_directory_iterator(installed()))
        before.insert(fs::relative(e.path(), installed()).string());
    {
        const TempDir frames, out;
        const auto count = finger_spelling_frames(frames.path(), 150).size();
        X11Observer x;
        ChildProcess app(command("kelmtor.exe", {"--source", windows_path(frames / "f_%03d.png"),
                                                 "--frames", std::to_string(count)}),
                         {.output = out / "stdout.txt", .cwd = elsewhere_.path(), .env = {}});
        EXPECT_NE(x.find_titled(kTitle, 60000), 0u) << "no window titled " << kTitle;
        if (const char* shot = std::getenv("KELMTOR_SCREENSHOT")) {
            std::this_thread::sleep_for(std::chrono::seconds(2));
            int status = -1;
            run({KELMTOR_SCREEN_CAPTURE, shot}, elsewhere_.path(), &status);
        }
        EXPECT_EQ(app.wait_exit(120), 0) << read_text(out / "stdout.txt");
    }
    const fs::path settings = on_disk(roaming_ + "\\Kelmtor"), logs = on_disk(local_ + "\\Kelmtor");
    EXPECT_TRUE(fs::exists(settings / "configfile.ini"));
    EXPECT_TRUE(fs::exists(settings / "training_progress.json"));
    const std::string events = read_text(logs / "event.log");
    EXPECT_NE(events.find("APP: KELMTOR APPLICATION CLOSED"), std::string::npos) << events;
    std::set<std::string> after;
    for (const auto& e : fs::recursive_directory_iterator(installed()))
        after.insert(fs::relative(e.path(), installed()).string());
    EXPECT_EQ(after, before) << "files written into the program's folder";

    // 6. Without Microsoft's C++ runtime: one plain message, naming it and
    // where it is had, instead of the loader's error.
    {
        const TempDir out;
        ChildProcess track(command("kelmtor-track.exe", {windows_path(picture)}),
                           {.output = out / "out.txt",
                            .with_errors = true,
                            .cwd = elsewhere_.path(),
                            .env = {{"WINEDLLOVERRIDES", "vcruntime140_1=d"}}});
        EXPECT_EQ(track.wait_exit(120), 3);
        const std::string text = read_text(out / "out.txt");
        EXPECT_NE(text.find("Visual C++ Redistributable"), std::string::npos) << text;
        EXPECT_NE(text.find("(VCRUNTIME140_1.dll is missing)"), std::string::npos) << text;
        EXPECT_NE(text.find("https://aka.ms/vs/17/release/vc_redist.x64.exe"), std::string::npos);
        EXPECT_EQ(text.find("LoadLibrary"), std::string::npos) << text;
    }
    // The window program, started from the Start menu, has no console: the
    // same message in a box of its own, and in the error log.
    {
        const TempDir out;
        X11Observer x;
        ChildProcess app(command("kelmtor.exe", {"--source", windows_path(picture)}),
                         {.output = out / "out.txt",
                          .with_errors = true,
                          .cwd = elsewhere_.path(),
                          .env = {{"WINEDLLOVERRIDES", "vcruntime140_1=d"}}});
        const Window box = x.find_titled("Kelmtor Start-up Error", 60000);
        EXPECT_NE(box, 0u) << "no message box; the program said:\n" << read_text(out / "out.txt");
        EXPECT_EQ(x.find_titled(kTitle, 0), 0u) << "the main window opened all the same";
        if (const char* shot = std::getenv("KELMTOR_SCREENSHOT")) {
            std::this_thread::sleep_for(std::chrono::seconds(2));
            int status = -1;
            run({KELMTOR_SCREEN_CAPTURE, fs::path(shot).replace_extension(".runtime.png").string()},
                elsewhere_.path(), &status);
        }
        if (box) x.send_delete(box);
        EXPECT_EQ(app.wait_exit(60), 3);
        const std::string errors = read_text(on_disk(local_ + "\\Kelmtor") / "error.log");
        EXPECT_NE(errors.find("Visual C++ Redistributable"), std::string::npos) << errors;
        EXPECT_NE(errors.find("(VCRUNTIME140_1.dll is missing)"), std::string::npos) << errors;
    }

    // 7. "Start with the desktop" ticked: the login entry the program makes.
    int status = -1;
    run({wine(), "reg", "add", kRunKey, "/v", "Kelmtor", "/t", "REG_SZ", "/d",
         "\"" + local_ + "\\Programs\\Kelmtor\\kelmtor.exe\"", "/f"},
        elsewhere_.path(), &status);
    ASSERT_EQ(status, 0);
    ASSERT_NE(registry(kRunKey).find("Kelmtor"), std::string::npos);

    // A screenshot of the program's, and a picture of the user's own beside them.
    const fs::path shots = pictures_ / "Kelmtor";
    fs::create_directories(shots);
    write_text(shots / "Screenshot_20270102_093000.png", "a screenshot");
    write_text(pictures_ / "holiday.png", "the user's own");

    // 8. The silent uninstall: the program, its shortcut, its entries go; the
    // user's files stay.
    uninstall({"/S"});
    EXPECT_FALSE(fs::exists(shortcut()));
    EXPECT_EQ(registry(kRunKey).find("Kelmtor"), std::string::npos) << registry(kRunKey);
    EXPECT_TRUE(fs::exists(settings / "configfile.ini"));
    EXPECT_TRUE(fs::exists(settings / "training_progress.json"));
    EXPECT_TRUE(fs::exists(logs / "event.log"));
    EXPECT_TRUE(fs::exists(shots / "Screenshot_20270102_093000.png"));

    // 9. Installed again and removed with the user's files.
    install();
    EXPECT_TRUE(fs::exists(installed() / "kelmtor.exe"));
    uninstall({"/S", "/REMOVEUSERFILES"});
    EXPECT_FALSE(fs::exists(settings));
    EXPECT_FALSE(fs::exists(logs));
    EXPECT_FALSE(fs::exists(shots));
    EXPECT_TRUE(fs::exists(pictures_ / "holiday.png")) << "only the program's own folder goes";
}

// The setup as a user runs it, page by page, on a Windows without Microsoft's
// C++ runtime: it installs all the same and says in one box what is missing
// (Wine's trace of its message boxes shows the text's first 200 characters).
TEST_F(WindowsSetup, SaysWhatIsMissingWithoutTheRuntime) {
    const fs::path system32 = on_disk("C:\\windows\\system32");
    const fs::path runtime = system32 / "vcruntime140_1.dll";
    const fs::path aside = system32 / "vcruntime140_1.dll.aside";
    ASSERT_TRUE(fs::exists(runtime)) << runtime;
    fs::rename(runtime, aside);
    struct PutBack {
        fs::path from, to;
        ~PutBack() { fs::rename(from, to); }
    } put_back{aside, runtime};

    const TempDir out;
    X11Observer x;
    ChildProcess setup({wine(), setup_}, {.output = out / "out.txt",
                                          .with_errors = true,
                                          .cwd = elsewhere_.path(),
                                          .env = {{"WINEDEBUG", "trace+msgbox"}}});
    const std::string title = std::string("Kelmtor ") + KELMTOR_VERSION + " Setup";
    ASSERT_NE(x.find_titled(title, 60000), 0u) << "no window titled " << title;
    const auto press_return = [&] {
        Display* d = x.dpy();
        XTestFakeKeyEvent(d, XKeysymToKeycode(d, XK_Return), True, 0);
        XTestFakeKeyEvent(d, XKeysymToKeycode(d, XK_Return), False, 0);
        XSync(d, False);
    };
    // Return takes the page's default button: Next on the welcome page,
    // Install on the folder's; the box comes while the files are installed.
    const auto box_shown = [&] {
        return read_text(out / "out.txt").find("MSGBOX_OnInit") != std::string::npos;
    };
    for (int page = 0; page < 2 && !box_shown(); ++page) {
        std::this_thread::sleep_for(std::chrono::seconds(2));
        press_return();
    }
    ASSERT_TRUE(x.wait_until(box_shown, 120000)) << read_text(out / "out.txt");
    const std::string trace = read_text(out / "out.txt");
    const std::string box = trace.substr(trace.find("MSGBOX_OnInit"));
    EXPECT_NE(box.find("Visual C++ Redistributable (x64)"), std::string::npos) << box;
    EXPECT_NE(box.find("(missing: VCRUNTIME140_1.dll)"), std::string::npos) << box;
    EXPECT_EQ(box.find("MSVCP140.dll"), std::string::npos) << "only what is missing: " << box;
    EXPECT_NE(box.find("installed all the same"), std::string::npos) << box;

    // The box comes once everything is in place.
    EXPECT_TRUE(fs::exists(installed() / "kelmtor.exe")) << "installed all the same";
    EXPECT_NE(registry(kUninstallKey), "");
    // Its OK leads to the last page, whose Finish would start the program:
    // the wizard is ended there.
    press_return();
    std::this_thread::sleep_for(std::chrono::seconds(2));
    setup.signal(SIGKILL);
    setup.wait_exit(30);
    uninstall({"/S", "/REMOVEUSERFILES"});
}

}  // namespace
}  // namespace kelmtor
