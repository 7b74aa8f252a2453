// The zipped Windows program under Wine on the test display, looked at from
// outside: unzipped into a folder of its own and run from another one with
// nothing of ours on the path, it finds the same hands as the Linux build,
// opens its window, moves the real pointer with the fingertip and ends in order.
//
// Run by scripts/test-windows.sh with KELMTOR_WINDOWS_ZIP set to the zip.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <opencv2/imgcodecs.hpp>
#include <opencv2/videoio.hpp>
#include <sstream>
#include <string>
#include <vector>

#include "support/child_process.h"
#include "support/temp_dir.h"

// Xlib's macros after OpenCV's headers.
#include <X11/extensions/XTest.h>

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
// same actions as the Linux one.
TEST_F(WindowsPackage, ReplayActsAsTheLinuxBuild) {
    const TempDir frames;
    std::vector<std::string> linux_args{"--fps", "25"}, windows_args{"--fps", "25"};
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
// edge drives the real X pointer along the screen's top row, first to the left
// and later to the right, and after its frames it ends in order.
TEST_F(WindowsPackage, TheProgramRunsOnFootageWithItsWindow) {
    const TempDir frames;
    const auto count = finger_spelling_frames(frames.path(), 1000).size();
    ASSERT_GT(count, 200u);

    X11Observer x;
    XTestFakeMotionEvent(x.dpy(), -1, 960, 540, 0);
    XSync(x.dpy(), False);

    const TempDir out;
    ChildProcess app(command("kelmtor.exe", {"--source", windows_path(frames / "f_%03d.png"),
                                             "--frames", std::to_string(count)}),
                     {.output = out / "stdout.txt", .cwd = elsewhere_.path(), .env = {}});
    EXPECT_NE(x.find_titled(kTitle, 60000), 0u) << "no window titled " << kTitle;
    EXPECT_TRUE(
        x.wait_until([&] { return x.pointer().second == 0 && x.pointer().first < 400; }, 30000))
        << x.pointer().first << "," << x.pointer().second;
    EXPECT_TRUE(
        x.wait_until([&] { return x.pointer().second == 0 && x.pointer().first > 700; }, 30000))
        << x.pointer().first << "," << x.pointer().second;
    EXPECT_EQ(app.wait_exit(120), 0);
    const std::string events = read_text(folder_ / "event.log");
    EXPECT_NE(events.find("APP: KELMTOR APPLICATION CLOSED"), std::string::npos) << events;
    EXPECT_TRUE(fs::exists(folder_ / "configfile.ini")) << "written beside the program";
}

}  // namespace
}  // namespace kelmtor
