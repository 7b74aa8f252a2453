// The frame renderer as a table of states, without a window.
#include "gui/frame_renderer.h"

#include <gtest/gtest.h>

#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

#include "support/dispatch_rig.h"
#include "support/poses.h"
#include "support/temp_dir.h"
#include "vision/hand_tracker.h"

namespace kelmtor {
namespace {

using namespace test;

constexpr double kNow = 1'767'225'600.0;
const TrackpadBox kBox{160, 54, 480, 234};

struct Renderer {
    Renderer() : config(dir.path(), hardware), renderer(config, KELMTOR_SOURCE_ROOT) {}
    TempDir dir;
    RecordingDesktop hardware;
    ConfigManager config;
    FrameRenderer renderer;
};

cv::Mat grey_frame() {
    return cv::Mat(360, 640, CV_8UC3, cv::Scalar(60, 60, 60));
}

Rgb at(const cv::Mat& m, int x, int y) {
    const auto p = m.at<cv::Vec3b>(y, x);
    return {p[0], p[1], p[2]};
}

// Pixels in a region that differ from a colour.
int changed(const cv::Mat& m, cv::Rect r, const Rgb& from) {
    int n = 0;
    for (int y = r.y; y < r.y + r.height; ++y)
        for (int x = r.x; x < r.x + r.width; ++x) n += at(m, x, y) != from;
    return n;
}

struct ColourCase {
    const char* name;
    GlowRequest glow;
    bool crashed;
    ModifierSet modifiers;
    bool three_finger_ready;
    bool focused;
    double since_focus;
    Rgb colour;
};

class TrackpadFrameColour : public ::testing::TestWithParam<ColourCase> {};

TEST_P(TrackpadFrameColour, TellsTheState) {
    const auto& c = GetParam();
    const auto [colour, glowing] =
        FrameRenderer::get_bbox_color(c.glow, c.crashed, c.modifiers, c.three_finger_ready,
                                      c.focused, kNow - c.since_focus, kNow);
    EXPECT_EQ(colour, c.colour);
    EXPECT_EQ(glowing, c.glow.start_time && kNow - *c.glow.start_time < c.glow.duration);

    // And it is what the frame is drawn in: the ring at (x1 + 1, y1 + 1).
    Renderer r;
    const cv::Mat image = grey_frame();
    const std::optional<HandResults> none;
    RenderRequest request(image, none);
    request.now = kNow;
    request.app_start_time = kNow - c.since_focus;
    request.show_window_flag = true;
    request.bbox = kBox;
    request.glow = c.glow;
    request.mediapipe_crashed = c.crashed;
    request.active_modifiers = c.modifiers;
    request.is_3fp_ready = c.three_finger_ready;
    request.is_focused = c.focused;
    const auto [picture, frame_colour] = r.renderer.render_frame(request);
    EXPECT_EQ(frame_colour, c.colour);
    EXPECT_EQ(at(picture, kBox.x1 + 1, kBox.y1 + 40), c.colour);
    EXPECT_EQ(at(picture, kBox.x2 - 2, kBox.y2 - 40), c.colour);
    EXPECT_EQ(at(picture, kBox.x1 + 40, kBox.y2 - 2), c.colour);
    EXPECT_EQ(at(picture, kBox.x1, kBox.y1 + 40), (Rgb{60, 60, 60})) << "one pixel inside";
}

GlowRequest glow(const char* type, double age, double duration = 0.5) {
    return {kNow - age, duration, type};
}

GlowRequest no_glow() {
    return GlowRequest();
}

const int kPulse = FrameRenderer::pulse(kNow);
const int kGrey = static_cast<int>(255.0 * (0.2 + 0.8 * (std::sin(6.0 * kNow) + 1.0) / 2.0));

INSTANTIATE_TEST_SUITE_P(
    States, TrackpadFrameColour,
    ::testing::Values(
        ColourCase{"glow_on_beats_modifiers",
                   glow("on", 0.2),
                   false,
                   {"ALT"},
                   false,
                   true,
                   5,
                   {0, 200, 255}},
        ColourCase{"glow_over_modifiers_show",
                   glow("on", 0.6),
                   false,
                   {"ALT"},
                   false,
                   true,
                   5,
                   {255, 165, 0}},
        ColourCase{"focus_glow", glow("focus", 0.1), false, {}, false, true, 5, {255, 255, 255}},
        ColourCase{"pulsating_on",
                   glow("pulsating_on", 0.1, 0.75),
                   false,
                   {},
                   false,
                   true,
                   5,
                   {0, kPulse, 255}},
        ColourCase{"pulsating_off",
                   glow("pulsating_off", 0.1, 0.75),
                   false,
                   {},
                   false,
                   true,
                   5,
                   {kPulse, 0, 0}},
        ColourCase{"unknown_glow", glow("sparkle", 0.1), false, {}, false, true, 5, {255, 50, 50}},
        ColourCase{"tracker_failed", no_glow(), true, {"ALT"}, true, true, 5, {128, 0, 0}},
        ColourCase{"modifier_held", no_glow(), false, {"SHIFT"}, true, true, 5, {255, 165, 0}},
        ColourCase{"three_finger_ready", no_glow(), false, {}, true, true, 5, {0, kPulse, 0}},
        ColourCase{"focus_pulse", no_glow(), false, {}, false, true, 0.5, {kGrey, kGrey, kGrey}},
        ColourCase{"focused", no_glow(), false, {}, false, true, 1.2, {255, 255, 255}},
        ColourCase{"click_through", no_glow(), false, {}, false, false, 5, {120, 100, 80}}),
    [](const auto& info) { return std::string(info.param.name); });

RenderRequest request_for(const cv::Mat& image, const std::optional<HandResults>& results) {
    RenderRequest r(image, results);
    r.now = kNow;
    r.app_start_time = kNow - 30;
    r.show_window_flag = true;
    r.bbox = kBox;
    return r;
}

TEST(FrameRenderer, QuickStartTextForTwelveSecondsAfterAFocus) {
    Renderer r;
    const cv::Mat image = grey_frame();
    const std::optional<HandResults> none;
    auto request = request_for(image, none);
    const cv::Rect text(kBox.x1 + 10, kBox.y1 + 15, 200, 90);
    request.app_start_time = kNow - 11.9;
    EXPECT_GT(changed(r.renderer.render_frame(request).first, text, {60, 60, 60}), 200);
    request.app_start_time = kNow - 12.0;
    EXPECT_EQ(changed(r.renderer.render_frame(request).first, text, {60, 60, 60}), 0);
    request.app_start_time = kNow - 1;
    request.training_mode = true;
    EXPECT_EQ(changed(r.renderer.render_frame(request).first, text, {60, 60, 60}), 0);
}

TEST(FrameRenderer, LightWarningInTheBottomRightCorner) {
    EXPECT_EQ(FrameRenderer::light_warning(1, {}), "POOR LIGHT: Adjust room lighting");
    EXPECT_EQ(FrameRenderer::light_warning(2, {}), "");
    EXPECT_EQ(FrameRenderer::light_warning(4, {"Too Dark", "Blurry Image"}),
              "ISSUE: Too Dark & Blurry Image");
    Renderer r;
    const cv::Mat image = grey_frame();
    const std::optional<HandResults> none;
    auto request = request_for(image, none);
    request.light_issues = {"Too Dark"};
    const auto picture = r.renderer.render_frame(request).first;
    int reddish = 0;
    for (int y = kBox.y2 - 30; y < kBox.y2 - 2; ++y)
        for (int x = kBox.x2 - 150; x < kBox.x2 - 2; ++x) {
            const Rgb p = at(picture, x, y);
            reddish += p[0] > 200 && p[1] < 120;
        }
    EXPECT_GT(reddish, 20);
}

// Drawing only the part the preview shows gives exactly that part of the
// whole drawing: frame, texts and skeleton, on the picture and on the logo.
TEST(FrameRenderer, ARegionIsThatPartOfTheWholeDrawing) {
    Renderer r;
    cv::Mat image(360, 640, CV_8UC3);
    cv::randu(image, 0, 255);
    const std::optional<HandResults> hands =
        results_of({{poses::pointing().at(330, 200).size(60).build(), "Right"}}, 640, 360);
    for (const bool camera : {true, false}) {
        auto request = request_for(image, hands);
        request.show_window_flag = camera;
        request.light_issues = {"Too Dark"};
        request.validator_text = "Hands not visible. Show open palm at about 40cm.";
        request.app_start_time = kNow - 2;  // the quick-start text too
        const cv::Mat whole = r.renderer.render_frame(request).first.clone();
        for (const cv::Rect region :
             {cv::Rect(kBox.x1, kBox.y1, kBox.x2 - kBox.x1, kBox.y2 - kBox.y1),
              cv::Rect(100, 40, 420, 250), cv::Rect(600, 300, 100, 100)}) {
            request.region = region;
            const auto [part, colour] = r.renderer.render_frame(request);
            const cv::Rect inside = region & cv::Rect(0, 0, 640, 360);
            ASSERT_EQ(part.size(), inside.size());
            const cv::Mat differs = part != whole(inside);
            EXPECT_EQ(cv::countNonZero(differs.reshape(1)), 0)
                << (camera ? "camera " : "logo ") << region;
        }
    }
}

TEST(FrameRenderer, PersonHintLines) {
    std::string words;
    for (int i = 1; i <= 23; ++i) words += (i > 1 ? " w" : "w") + std::to_string(i);
    const auto lines = FrameRenderer::hint_lines(words);
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[2], "w21 w22 w23.");
    EXPECT_EQ(FrameRenderer::hint_lines("Hands not visible. Show open palm."),
              (std::vector<std::string>{"Hands not visible.", "Show open palm."}));
}

TEST(FrameRenderer, LogoBackgroundWhenTheCameraPictureIsOff) {
    Renderer r;
    ASSERT_TRUE(r.renderer.has_logo());
    const cv::Mat image = grey_frame();
    const std::optional<HandResults> none;
    auto request = request_for(image, none);
    request.show_window_flag = false;
    const auto focused = r.renderer.render_frame(request).first;
    // The logo sits in the middle of the trackpad; streaks of its edge colour reach the corners.
    const int cx = (kBox.x1 + kBox.x2) / 2, cy = (kBox.y1 + kBox.y2) / 2;
    EXPECT_NE(at(focused, cx, cy), (Rgb{0, 0, 0}));
    EXPECT_NE(at(focused, 2, 2), (Rgb{0, 0, 0}));
    EXPECT_NE(at(focused, 2, 2), (Rgb{60, 60, 60}));
    request.is_focused = false;
    const auto unfocused = r.renderer.render_frame(request).first;
    EXPECT_EQ(at(unfocused, cx, cy), (Rgb{0, 0, 0}));
}

// The skeleton lies inside the trackpad region, and over the whole frame when
// the window is hidden (then without the frame and the texts).
TEST(FrameRenderer, SkeletonStaysInsideTheTrackpadUnlessHidden) {
    Renderer r;
    const cv::Mat image(360, 640, CV_8UC3, cv::Scalar::all(0));
    // A hand reaching over the trackpad's left edge.
    const auto hand = poses::open_palm().at(170, 300).size(140).build();
    const std::optional<HandResults> results = results_of({{hand, "Right"}}, 640, 360);
    auto request = request_for(image, results);
    request.app_start_time = kNow - 30;
    const auto shown = r.renderer.render_frame(request).first;
    const cv::Rect left_of_box(0, 0, kBox.x1, 360);
    EXPECT_EQ(changed(shown, left_of_box, {0, 0, 0}), 0);
    EXPECT_GT(changed(shown, cv::Rect(kBox.x1 + 2, kBox.y1 + 2, 60, 170), {0, 0, 0}), 50);
    request.hidden = true;
    const auto hidden = r.renderer.render_frame(request).first;
    EXPECT_GT(changed(hidden, left_of_box, {0, 0, 0}), 50);
    EXPECT_EQ(at(hidden, kBox.x2 - 2, kBox.y1 + 100), (Rgb{0, 0, 0})) << "no frame";
    // Joints are drawn on the landmarks.
    const LandmarkMap lm =
        HandTracker::extract_landmarks(results->multi_hand_landmarks[0], 640, 360);
    EXPECT_EQ(at(hidden, lm[8].x, lm[8].y), (Rgb{255, 255, 255}));
    EXPECT_EQ(at(hidden, lm[0].x, lm[0].y), (Rgb{255, 255, 255}));
}

TEST(FrameRenderer, TrainingChecklistAndBanner) {
    Renderer r;
    const cv::Mat image(360, 640, CV_8UC3, cv::Scalar::all(0));
    const std::optional<HandResults> none;
    auto request = request_for(image, none);
    request.training_mode = true;
    request.training_checklist = {"Pointer", "Paste"};
    const cv::Rect banner(kBox.x1 + 20, kBox.y1 + 26, 280, 16);  // below the title
    const auto half = r.renderer.render_frame(request).first;
    EXPECT_EQ(changed(half, banner, {0, 0, 0}), 0);
    request.training_completed = {{"Pointer", kNow - 5}, {"Paste", kNow - 0.1}};
    const auto done = r.renderer.render_frame(request).first;
    EXPECT_GT(changed(done, banner, {0, 0, 0}), 100) << "TRAINING COMPLETED!";
}

}  // namespace
}  // namespace kelmtor
