// The kernel's side on a real kernel: Debian's own, booted once in a QEMU
// guest with software emulation (this machine's kernel has no uinput), with
// the host's root shared read-only under a tmpfs overlay. There the uinput
// backend makes its devices and sway on libinput delivers them to a
// recording client; the package's udev rule meets /dev/uinput; and a clip
// played into a v4l2loopback device is the camera the program reads by its
// index, loses and finds again. tests/guest/checks.sh runs inside; these
// tests read what it left.

#include <gtest/gtest.h>
#include <opencv2/core.hpp>
#include <opencv2/imgcodecs.hpp>
#include <opencv2/videoio.hpp>
#include <pwd.h>
#include <unistd.h>

#include <cmath>
#include <cstdlib>
#include <fstream>
#include <sstream>

#include "support/child_process.h"
#include "support/headless_sway.h"
#include "support/temp_dir.h"

namespace kelmtor {
namespace {

namespace fs = std::filesystem;
using test::file_text;

const std::string kClip = KELMTOR_TESTDATA_DIR "/hands/video/webcam_asl_book.mkv";

std::vector<std::string> lines_of(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

// Runs a shell command; its standard output, or nothing when it failed.
std::optional<std::string> shell(const std::string& command) {
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe) return std::nullopt;
    std::string out;
    char buffer[4096];
    while (std::size_t n = std::fread(buffer, 1, sizeof buffer, pipe)) out.append(buffer, n);
    if (pclose(pipe) != 0) return std::nullopt;
    return out;
}

class Guest : public ::testing::Test {
  protected:
    static void SetUpTestSuite() {
        results_ = new test::TempDir();
        const auto prepared = shell("bash " KELMTOR_SOURCE_ROOT "/tests/guest/prepare.sh");
        if (!prepared) {
            problem_ = "the guest's kernel could not be prepared (tests/guest/prepare.sh)";
            return;
        }
        const fs::path guest = prepared->substr(0, prepared->find_last_not_of("\n") + 1);
        const std::string user = test::HeadlessSway::kTestUser;
        if (!getpwnam(user.c_str()) &&
            std::system(("useradd --system --no-create-home --shell /usr/sbin/nologin " + user +
                         " >/dev/null 2>&1")
                            .c_str()) != 0) {
            problem_ = "no user " + user + " for sway";
            return;
        }
        std::string kernel_release = guest.filename();
        std::ofstream(results_->path() / "params")
            << "MODULES=" << (guest / "lib/modules" / kernel_release).string() << "\n"
            << "DRIVER=" << KELMTOR_INPUT_DRIVER << "\n"
            << "RECORDER=" << KELMTOR_WAYLAND_RECORDER << "\n"
            << "PROBE=" << KELMTOR_CAMERA_PROBE << "\n"
            << "CLIP=" << kClip << "\n"
            << "USER_NAME=" << user << "\n"
            << "RULE=" << KELMTOR_SOURCE_ROOT "/scripts/linux/70-kelmtor-uinput.rules" << "\n";
        // The results folder is the one place the guest writes to on the host.
        const std::string qemu =
            "timeout 900 qemu-system-x86_64 -accel tcg -m 2048 -smp 2 -nographic -nic none "
            "-no-reboot -kernel " + (guest / "vmlinuz").string() +
            " -initrd " + (guest / "initrd.gz").string() +
            " -append 'console=ttyS0 panic=-1 quiet kelmtor.checks=" KELMTOR_SOURCE_ROOT
            "/tests/guest/checks.sh'"
            " -virtfs local,path=/,mount_tag=hostroot,security_model=none,readonly=on,"
            "multidevs=remap"
            " -virtfs local,path=" + results_->path().string() +
            ",mount_tag=results,security_model=none"
            " >" + (results_->path() / "console.log").string() + " 2>&1 </dev/null";
        if (std::system(qemu.c_str()) != 0 && !fs::exists(results_->path() / "guest.log"))
            problem_ = "the guest did not boot:\n" + file_text(results_->path() / "console.log");
    }
    static void TearDownTestSuite() {
        // KELMTOR_GUEST_RESULTS=FOLDER keeps what the guest left, to look at.
        if (const char* keep = std::getenv("KELMTOR_GUEST_RESULTS"))
            fs::copy(results_->path(), keep,
                     fs::copy_options::recursive | fs::copy_options::overwrite_existing);
        delete results_;
        results_ = nullptr;
    }

    void SetUp() override {
        ASSERT_EQ(problem_, "");
        ASSERT_NE(guest_log().find("checks ended"), std::string::npos)
            << guest_log() << file_text(results_->path() / "console.log");
    }

    static std::string guest_log() { return file_text(results_->path() / "guest.log"); }
    static fs::path result(const std::string& name) { return results_->path() / name; }

    // The recorded lines that begin with one of `kinds`.
    static std::vector<std::string> recorded(const std::string& name,
                                             const std::vector<std::string>& kinds) {
        std::vector<std::string> picked;
        for (const auto& line : lines_of(file_text(result(name + ".recording"))))
            for (const auto& kind : kinds)
                if (line.rfind(kind + " ", 0) == 0) picked.push_back(line);
        return picked;
    }

    static test::TempDir* results_;
    static std::string problem_;
};

test::TempDir* Guest::results_ = nullptr;
std::string Guest::problem_;

TEST_F(Guest, UinputMovesLandOnTheirPixelsThroughLibinput) {
    std::vector<std::pair<int, int>> pixels;
    for (const auto& line : recorded("events", {"motion", "pointer"})) {
        std::istringstream in(line);
        std::string word;
        double x = 0, y = 0;
        in >> word;
        if (word == "pointer") in >> word;
        if (in >> x >> y)
            pixels.push_back({static_cast<int>(std::floor(x)), static_cast<int>(std::floor(y))});
    }
    ASSERT_GE(pixels.size(), 4u) << file_text(result("events.recording"));
    const std::vector<std::pair<int, int>> told{{0, 0}, {100, 200}, {1279, 719}, {640, 361}};
    EXPECT_EQ(std::vector(pixels.end() - 4, pixels.end()), told)
        << file_text(result("events.recording"));
}

// In order device by device: libinput holds a button's release back for a
// moment (its debouncing), so the two devices' events may interleave.
TEST_F(Guest, UinputClicksWheelKeysAndChordsArriveInOrder) {
    EXPECT_EQ(recorded("events", {"button"}),
              (std::vector<std::string>{"button 272 1", "button 272 0", "button 273 1",
                                        "button 273 0"}))
        << file_text(result("events.recording"));
    EXPECT_EQ(recorded("events", {"discrete"}),
              (std::vector<std::string>{"discrete 0 -1", "discrete 0 2", "discrete 1 1"}));
    EXPECT_EQ(recorded("events", {"key"}),
              (std::vector<std::string>{"key 29 1", "key 47 1", "key 47 0", "key 29 0", "key 29 1",
                                        "key 56 1", "key 15 1", "key 15 0", "key 56 0", "key 29 0",
                                        "key 1 1", "key 1 0"}))
        << file_text(result("events.recording"));
    // The compositor works the modifiers out from the keys: Ctrl, then Ctrl+Alt.
    const auto modifiers = recorded("events", {"modifiers"});
    EXPECT_NE(std::find(modifiers.begin(), modifiers.end(), "modifiers 4 0 0 0"), modifiers.end());
    EXPECT_NE(std::find(modifiers.begin(), modifiers.end(), "modifiers 12 0 0 0"),
              modifiers.end());
}

TEST_F(Guest, AKilledProgramsKeysAndButtonsAreLetGoOf) {
    const std::string recording = file_text(result("killed.recording"));
    EXPECT_EQ(recorded("killed", {"key"}),
              (std::vector<std::string>{"key 56 1", "key 44 1", "key 44 0", "key 56 0"}))
        << recording;
    EXPECT_EQ(recorded("killed", {"button"}),
              (std::vector<std::string>{"button 272 1", "button 272 0"}))
        << recording;
}

TEST_F(Guest, ThePackagesRuleGivesUinputToTheSeatsUser) {
    const std::string info = file_text(result("uinput-udev.txt"));
    EXPECT_NE(info.find("uaccess"), std::string::npos) << info;
}

// The best match of a frame among the clip's frames, in decibels of PSNR.
double best_match(const cv::Mat& frame, const std::vector<cv::Mat>& clip) {
    double best = 0;
    for (const cv::Mat& c : clip)
        if (c.size() == frame.size()) best = std::max(best, cv::PSNR(frame, c));
    return best;
}

std::vector<cv::Mat> clip_frames() {
    std::vector<cv::Mat> frames;
    cv::VideoCapture video(kClip);
    for (cv::Mat f; video.read(f);) frames.push_back(f.clone());
    return frames;
}

TEST_F(Guest, TheCameraByIndexReadsTheClipsFrames) {
    const auto clip = clip_frames();
    ASSERT_GT(clip.size(), 30u);
    for (int i = 0; i < 5; ++i) {
        const cv::Mat frame = cv::imread(result("camera/before-" + std::to_string(i) + ".png"));
        ASSERT_FALSE(frame.empty()) << file_text(result("camera/reads.txt")) << guest_log();
        EXPECT_EQ(frame.cols, 640);
        EXPECT_EQ(frame.rows, 480);
        EXPECT_GT(best_match(frame, clip), 30.0) << "frame " << i;
    }
}

TEST_F(Guest, ALostCameraIsSoughtWithGrowingPausesAndReadAgainOnceBack) {
    const auto reads = lines_of(file_text(result("camera/reads.txt")));
    // The times of the reconnections, and the failed reads before the first.
    std::vector<double> reconnections;
    int fails_before_first = 0, fails_in_a_row = 0;
    bool frames_after = false;
    for (const auto& line : reads) {
        std::istringstream in(line);
        double when = 0;
        std::string what;
        in >> when;
        std::getline(in, what);
        if (what == " fail") ++fails_in_a_row;
        if (what == " frame") {
            if (!reconnections.empty()) frames_after = true;
            fails_in_a_row = 0;
        }
        if (what.find("attempting reconnection") != std::string::npos) {
            if (reconnections.empty()) fails_before_first = fails_in_a_row;
            reconnections.push_back(when);
        }
    }
    const std::string all = file_text(result("camera/reads.txt"));
    // The 30th failed read reconnects: its event comes before the read's own line.
    EXPECT_EQ(fails_before_first, 29) << all;
    ASSERT_GE(reconnections.size(), 3u) << all << guest_log();
    // While the device is gone, each attempt follows the last after the
    // pause that attempt took: 1.5 s, 2.25 s, 3.375 s...
    for (std::size_t i = 1; i + 1 < reconnections.size(); ++i)
        EXPECT_GT(reconnections[i + 1] - reconnections[i], reconnections[i] - reconnections[i - 1])
            << all;
    EXPECT_TRUE(frames_after) << all;
    const auto clip = clip_frames();
    for (int i = 0; i < 5; ++i) {
        const cv::Mat frame = cv::imread(result("camera/after-" + std::to_string(i) + ".png"));
        ASSERT_FALSE(frame.empty()) << all << guest_log();
        EXPECT_GT(best_match(frame, clip), 30.0) << "frame " << i;
    }
}

}  // namespace
}  // namespace kelmtor
