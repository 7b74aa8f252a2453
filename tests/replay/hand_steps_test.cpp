// The program's own pipeline finds a hand wherever its tracker finds one, on
// ordinary webcams' footage: the shared signing clips of an office webcam, and
// webcam-like footage made from the shared clips (640x480 and 1280x720, a soft
// lens, sensor noise, compression, out of focus, dim light, a backlight).
#include "replay/hand_steps.h"

#include <gtest/gtest.h>

#include "platform/recording_desktop.h"
#include "support/footage.h"
#include "support/temp_dir.h"
#include "support/webcam_footage.h"

namespace kelmtor {
namespace {

using namespace test;

struct Footage {
    const char* name;
    const char* clip;  // of the shared video folder
    const char* kind;  // the webcam it is made for; none: the clip as it is
};

std::string video(const char* clip) {
    return (testdata_dir() / "hands" / "video" / clip).string();
}

class PipelineAgainstTheTracker : public ::testing::TestWithParam<Footage> {};

// On every frame on which the tracker (as `kelmtor-track --video` runs it)
// finds a hand in the frame cut to the screen's shape and mirrored, the whole
// vision worker, as the program runs it, finds one too, on at least 95 % of
// them; and the count the tool reports for the whole worker is the replay's.
TEST_P(PipelineAgainstTheTracker, FindsTheHandsTheTrackerFinds) {
    const Footage& f = GetParam();
    TempDir dir;
    std::string file = video(f.clip);
    if (*f.kind) {
        file = (dir / "webcam.avi").string();
        // Six seconds of it: the whole of the shared webcam clips, most of the others.
        ASSERT_GT(make_webcam_footage(video(f.clip), webcam_kind(f.kind), file, 6.0), 50);
    }
    RecordingDesktop desktop;
    desktop.set_screen(1920, 1080);
    ReplayOptions options;
    options.files = {file};
    const HandStepReport report = count_hand_steps(options, desktop, true);
    ASSERT_EQ(report.steps.size(), 2u);
    const HandStep& tool = report.steps.front();
    const HandStep& worker = report.steps.back();
    ASSERT_GT(tool.frames_with_hand, 20) << "footage with hands to find";
    EXPECT_EQ(worker.frames_taken, report.frames) << "the worker took every frame";
    EXPECT_GE(report.share_of_tools(worker), 0.95) << format_hand_steps(report);
}

INSTANTIATE_TEST_SUITE_P(
    Webcams, PipelineAgainstTheTracker,
    ::testing::Values(Footage{"book", "webcam_asl_book.mkv", ""},
                      Footage{"milk", "webcam_asl_milk.mkv", ""},
                      Footage{"bird", "webcam_asl_bird.mkv", ""},
                      Footage{"please", "webcam_asl_please.mkv", ""},
                      Footage{"bird_backlit", "webcam_asl_bird.mkv", "backlit"},
                      Footage{"please_hd", "webcam_asl_please.mkv", "hd"},
                      Footage{"palm_vga", "mps_open_palm_640x360.mp4", "vga"},
                      Footage{"palm_hd", "mps_open_palm_640x360.mp4", "hd"},
                      Footage{"palm_defocused", "mps_open_palm_640x360.mp4", "defocused"},
                      Footage{"palm_dim", "mps_open_palm_640x360.mp4", "dim"},
                      Footage{"palm_backlit", "mps_open_palm_640x360.mp4", "backlit"},
                      Footage{"spelling_vga", "tfjs_asl_hand.25fps.mp4", "vga"},
                      Footage{"spelling_dim", "tfjs_asl_hand.25fps.mp4", "dim"}),
    [](const auto& info) { return std::string(info.param.name); });

// The steps one by one on a clip: the tool first, the whole worker last, each
// step counting against the tool's frames; a step can find a hand where the
// tool finds none, but never counts more of the tool's frames than it found.
TEST(HandSteps, EachStepOfTheWorkerIsCountedAgainstTheTool) {
    RecordingDesktop desktop;
    ReplayOptions options;
    options.files = {video("webcam_asl_milk.mkv")};
    const HandStepReport report = count_hand_steps(options, desktop);
    ASSERT_EQ(report.steps.size(), 6u);
    EXPECT_EQ(report.frames, 51);
    EXPECT_EQ(report.camera_width, 640);
    EXPECT_EQ(report.crop_height, 360);
    EXPECT_EQ(report.steps.front().of_tools, static_cast<long>(report.tool_frames.size()));
    for (const auto& step : report.steps) {
        EXPECT_LE(step.of_tools, step.frames_with_hand) << step.name;
        EXPECT_LE(step.frames_with_hand, step.frames_taken) << step.name;
        EXPECT_EQ(step.frames_taken, 51) << step.name;
    }
    const std::string table = format_hand_steps(report);
    EXPECT_NE(table.find("+ motion mask"), std::string::npos) << table;
    EXPECT_NE(table.find("the whole worker"), std::string::npos) << table;
    EXPECT_THROW(
        [] {
            RecordingDesktop d;
            ReplayOptions o;
            o.landmarks_file = "hands.json";
            o.frame_size = cv::Size(64, 48);
            count_hand_steps(o, d);
        }(),
        FootageError);
}

}  // namespace
}  // namespace kelmtor
