// The frame renderer as a table of states, without a window.
#include "gui/frame_renderer.h"

#include <gtest/gtest.h>

#include <QGlyphRun>
#include <QTextLayout>
#include <functional>
#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

#include "support/contrast.h"
#include "support/dispatch_rig.h"
#include "support/fixed_hardware.h"
#include "support/poses.h"
#include "support/temp_dir.h"
#include "vision/tracking/hand_tracker.h"

namespace kelmtor {
namespace {

using namespace test;

// A fixed clock, handed to the renderer as request.now. Ages are written as kNow minus some
// seconds, so pulsing colours and timeouts come out the same from run to run.
constexpr double kNow = 1'767'225'600.0;
// The box is 320 wide and 180 high inside the 640x360 test frame. The tests take x2 and y2 as one
// past its last column and row.
const TrackpadBox kBox{160, 54, 480, 234};

struct Renderer {
    Renderer() : config(dir.path(), hardware), renderer(config, KELMTOR_SOURCE_ROOT) {}
    TempDir dir;
    FixedHardware hardware;
    ConfigManager config;
    FrameRenderer renderer;
};

// Grey 60 in all three channels differs from the frame colours expected below and from black, so
// an untouched pixel can be told from a drawn one.
cv::Mat grey_frame() {
    return cv::Mat(360, 640, CV_8UC3, cv::Scalar(60, 60, 60));
}

// Takes x before y, while cv::Mat::at wants the row first, hence the swap. The channels are copied
// in their stored order, so pictures are compared as red, green, blue. There is no range check:
// the point must lie in the picture.
Rgb at(const cv::Mat& m, int x, int y) {
    const auto p = m.at<cv::Vec3b>(y, x);
    return {p[0], p[1], p[2]};
}

// Pixels in a region that differ from a colour.
int changed(const cv::Mat& m, cv::Rect r, const Rgb& from) {
    // The comparison gives 0 or 1 for a pixel, whatever the number of channels that differ. The
    // region is not clipped, so callers must keep it inside the picture.
    int n = 0;
    for (int y = r.y; y < r.y + r.height; ++y)
        for (int x = r.x; x < r.x + r.width; ++x) n += at(m, x, y) != from;
    return n;
}

// One state of the tracker and the page of inputs that decide the frame colour, with the colour
// that must win. Several inputs are set at once in some cases to pin down which takes precedence.
struct ColourCase {
    // Becomes the suffix of the test's name, so it must be unique in the table and made of
    // letters, digits and underscores.
    const char* name;
    GlowRequest glow;
    bool crashed;
    ModifierSet modifiers;
    bool three_finger_ready;
    bool focused;
    // Seconds since the app start time given to the renderer; the cases use 5 where the pulse
    // after a focus must be over.
    double since_focus;
    Rgb colour;
    bool glowing = false;  // the glow decides the colour
};

class TrackpadFrameColour : public ::testing::TestWithParam<ColourCase> {};

// Checks each state twice: first the static colour function by itself, then a full render with the
// same values, so that a field render_frame fails to pass on shows up too.
TEST_P(TrackpadFrameColour, TellsTheState) {
    const auto& c = GetParam();
    const auto [colour, glowing] =
        FrameRenderer::get_bbox_color(c.glow, c.crashed, c.modifiers, c.three_finger_ready,
                                      c.focused, kNow - c.since_focus, kNow);
    EXPECT_EQ(colour, c.colour);
    EXPECT_EQ(glowing, c.glowing);

    // And it is what the frame is drawn in: the ring at (x1 + 1, y1 + 1).
    Renderer r;
    const cv::Mat image = grey_frame();
    const std::optional<HandResults> none;
    RenderRequest request(image, none);
    request.now = kNow;
    // The same instant as the sixth argument of get_bbox_color above; if the two differed, the
    // focus pulse would be judged at different ages.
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
    // Samples the left, right and bottom sides, 40 pixels away from the corners. With kBox these
    // are x = 161, x = 478 and y = 232, one pixel in from the box's outermost pixels, while x =
    // 160 keeps the grey of the picture.
    EXPECT_EQ(at(picture, kBox.x1 + 1, kBox.y1 + 40), c.colour);
    EXPECT_EQ(at(picture, kBox.x2 - 2, kBox.y2 - 40), c.colour);
    EXPECT_EQ(at(picture, kBox.x1 + 40, kBox.y2 - 2), c.colour);
    EXPECT_EQ(at(picture, kBox.x1, kBox.y1 + 40), (Rgb{60, 60, 60})) << "one pixel inside";
}

// Builds a glow that began age seconds before kNow. With the default duration of 0.5, an age of
// 0.2 is still running and an age of 0.6 is over.
GlowRequest glow(const char* type, double age, double duration = 0.5) {
    return {kNow - age, duration, type};
}

// A default GlowRequest, which must leave the choice of colour to the other inputs.
GlowRequest no_glow() {
    return GlowRequest();
}

// Taken from the renderer's own function at kNow, so the cases check where the pulse is used, not
// its formula.
const int kPulse = FrameRenderer::pulse(kNow);
// The grey of the pulse after a focus, worked out here independently of the renderer. The sine is
// mapped from -1..1 to 0.2..1, so the value runs from 51 to 255, and the cast drops the fraction.
const int kGrey = static_cast<int>(255.0 * (0.2 + 0.8 * (std::sin(6.0 * kNow) + 1.0) / 2.0));

// The cases spell out the precedence: a running glow beats a held modifier, a failed tracker beats
// modifiers and the three-finger state, and a modifier beats the three-finger state. After these,
// a focus 0.5 seconds old pulses grey, one 1.2 seconds old is plain white, and a window without
// focus has its own dull colour. An unknown glow type still counts as glowing.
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
                   {0, 200, 255},
                   true},
        ColourCase{"glow_over_modifiers_show",
                   glow("on", 0.6),
                   false,
                   {"ALT"},
                   false,
                   true,
                   5,
                   {255, 165, 0}},
        ColourCase{
            "focus_glow", glow("focus", 0.1), false, {}, false, true, 5, {255, 255, 255}, true},
        ColourCase{"pulsating_on",
                   glow("pulsating_on", 0.1, 0.75),
                   false,
                   {},
                   false,
                   true,
                   5,
                   {0, kPulse, 255},
                   true},
        ColourCase{"pulsating_off",
                   glow("pulsating_off", 0.1, 0.75),
                   false,
                   {},
                   false,
                   true,
                   5,
                   {kPulse, 0, 0},
                   true},
        ColourCase{
            "unknown_glow", glow("sparkle", 0.1), false, {}, false, true, 5, {255, 50, 50}, true},
        ColourCase{"tracker_failed", no_glow(), true, {"ALT"}, true, true, 5, {128, 0, 0}},
        ColourCase{"modifier_held", no_glow(), false, {"SHIFT"}, true, true, 5, {255, 165, 0}},
        ColourCase{"three_finger_ready", no_glow(), false, {}, true, true, 5, {0, kPulse, 0}},
        ColourCase{"focus_pulse", no_glow(), false, {}, false, true, 0.5, {kGrey, kGrey, kGrey}},
        ColourCase{"focused", no_glow(), false, {}, false, true, 1.2, {255, 255, 255}},
        ColourCase{"click_through", no_glow(), false, {}, false, false, 5, {120, 100, 80}}),
    [](const auto& info) { return std::string(info.param.name); });

// The common starting point for the tests below: the camera picture on and a focus 30 seconds old,
// so neither the focus pulse nor the quick-start text gets in the way. Tests change just the
// fields they are about.
RenderRequest request_for(const cv::Mat& image, const std::optional<HandResults>& results,
                          const TrackpadBox& box = kBox) {
    RenderRequest r(image, results);
    r.now = kNow;
    r.app_start_time = kNow - 30;
    r.show_window_flag = true;
    r.bbox = box;
    return r;
}

TEST(FrameRenderer, QuickStartTextForTwelveSecondsAfterAFocus) {
    Renderer r;
    const cv::Mat image = grey_frame();
    const std::optional<HandResults> none;
    auto request = request_for(image, none);
    // Starts 10 pixels in from the left and 15 from the top, so the coloured frame is not counted
    // as text.
    const cv::Rect text(kBox.x1 + 10, kBox.y1 + 15, 200, 90);
    request.app_start_time = kNow - 11.9;
    EXPECT_GT(changed(r.renderer.render_frame(request).first, text, {60, 60, 60}), 200);
    // The limit itself is excluded: 11.9 seconds still shows the text, exactly 12.0 does not.
    request.app_start_time = kNow - 12.0;
    EXPECT_EQ(changed(r.renderer.render_frame(request).first, text, {60, 60, 60}), 0);
    request.app_start_time = kNow - 1;
    // Training mode suppresses the text even one second after a focus. The checklist is left
    // empty, so it draws nothing in this region either.
    request.training_mode = true;
    EXPECT_EQ(changed(r.renderer.render_frame(request).first, text, {60, 60, 60}), 0);
}

TEST(FrameRenderer, LightWarningInTheBottomRightCorner) {
    // With no named issue the number decides: 1 gives the general warning, 2 gives none. Named
    // issues are reported even at 4, joined by an ampersand.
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
    // Text edges are blended with what lies behind, so pixels are counted by a loose test for red,
    // not by one exact colour. The grey picture, with 60 in its first channel, cannot pass it.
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
    // Noise, not a flat colour, so that a part cut or shifted by a single pixel would differ from
    // the whole.
    cv::randu(image, 0, 255);
    const std::optional<HandResults> hands =
        results_of({{poses::pointing().at(330, 200).size(60).build(), "Right"}}, 640, 360);
    for (const bool camera : {true, false}) {
        auto request = request_for(image, hands);
        request.show_window_flag = camera;
        request.light_issues = {"Too Dark"};
        request.validator_text = "Hands not visible. Show open palm at about 40cm.";
        request.app_start_time = kNow - 2;  // the quick-start text too
        // Copying a cv::Mat shares its pixels, so the clone keeps this reference intact whatever
        // the later calls draw.
        const cv::Mat whole = r.renderer.render_frame(request).first.clone();
        // The regions are the trackpad itself, a larger one around it, and one that hangs over the
        // picture's corner.
        for (const cv::Rect region :
             {cv::Rect(kBox.x1, kBox.y1, kBox.x2 - kBox.x1, kBox.y2 - kBox.y1),
              cv::Rect(100, 40, 420, 250), cv::Rect(600, 300, 100, 100)}) {
            request.region = region;
            const auto [part, colour] = r.renderer.render_frame(request);
            // The last region is clipped to the picture: 100x100 at (600, 300) leaves 40x60. The
            // size is asserted first because the comparison below needs equal sizes.
            const cv::Rect inside = region & cv::Rect(0, 0, 640, 360);
            ASSERT_EQ(part.size(), inside.size());
            const cv::Mat differs = part != whole(inside);
            // countNonZero takes one channel, so the three-channel result is viewed as a picture
            // three times as wide; any differing channel then fails the test.
            EXPECT_EQ(cv::countNonZero(differs.reshape(1)), 0)
                << (camera ? "camera " : "logo ") << region;
        }
    }
}

// A picture that comes again (a still scene asleep) is drawn as it was the
// first time, whatever is drawn on it, and a new part or a new picture as a
// fresh renderer draws it.
TEST(FrameRenderer, APictureThatComesAgainIsDrawnAsTheFirstTime) {
    Renderer r;
    cv::Mat image(180, 320, CV_8UC3);
    cv::randu(image, 0, 255);
    cv::Mat other = image.clone();
    cv::rectangle(other, cv::Rect(100, 50, 60, 60), cv::Scalar(255, 255, 255), cv::FILLED);
    struct Step {
        const cv::Mat* picture;
        int hand_x;
        cv::Rect region;
    };
    const cv::Rect trackpad(kBox.x1, kBox.y1, kBox.x2 - kBox.x1, kBox.y2 - kBox.y1);
    for (const Step& step :
         {Step{&image, 250, trackpad}, Step{&image, 300, trackpad}, Step{&image, 350, trackpad},
          Step{&image, 400, trackpad}, Step{&image, 300, cv::Rect(100, 40, 420, 250)},
          Step{&other, 300, cv::Rect(100, 40, 420, 250)}}) {
        const std::optional<HandResults> hands = results_of(
            {{poses::pointing().at(step.hand_x, 150).size(60).build(), "Right"}}, 640, 360);
        auto request = request_for(*step.picture, hands);
        request.display = cv::Size(640, 360);
        request.region = step.region;
        const cv::Mat drawn = r.renderer.render_frame(request).first.clone();
        Renderer fresh;
        const cv::Mat expected = fresh.renderer.render_frame(request).first;
        ASSERT_EQ(drawn.size(), expected.size());
        const cv::Mat differs = drawn != expected;
        EXPECT_EQ(cv::countNonZero(differs.reshape(1)), 0)
            << "hand at " << step.hand_x << ", region " << step.region;
    }
}

TEST(FrameRenderer, PersonHintLines) {
    // Builds "w1 w2 ... w23" without a full stop, which exercises both the wrapping and the
    // closing stop.
    std::string words;
    for (int i = 1; i <= 23; ++i) words += (i > 1 ? " w" : "w") + std::to_string(i);
    const auto lines = FrameRenderer::hint_lines(words);
    ASSERT_EQ(lines.size(), 3u);
    // The first two lines take words 1 to 20, the third the remaining three, and a full stop is
    // added at the end. In the next check a sentence's end starts a new line long before the words
    // run out.
    EXPECT_EQ(lines[2], "w21 w22 w23.");
    EXPECT_EQ(FrameRenderer::hint_lines("Hands not visible. Show open palm."),
              (std::vector<std::string>{"Hands not visible.", "Show open palm."}));
}

TEST(FrameRenderer, LogoBackgroundWhenTheCameraPictureIsOff) {
    Renderer r;
    // Stops the test here if the logo was not loaded, since the pixel checks below would then say
    // nothing about it.
    ASSERT_TRUE(r.renderer.has_logo());
    const cv::Mat image = grey_frame();
    const std::optional<HandResults> none;
    auto request = request_for(image, none);
    request.show_window_flag = false;
    const auto focused = r.renderer.render_frame(request).first;
    // The logo sits in the middle of the trackpad; streaks of its edge colour reach the corners.
    const int cx = (kBox.x1 + kBox.x2) / 2, cy = (kBox.y1 + kBox.y2) / 2;
    EXPECT_NE(at(focused, cx, cy), (Rgb{0, 0, 0}));
    // This pixel lies outside the trackpad. Being neither black nor the grey of the camera
    // picture, it shows that the background fills the whole frame and that the camera picture is
    // gone.
    EXPECT_NE(at(focused, 2, 2), (Rgb{0, 0, 0}));
    EXPECT_NE(at(focused, 2, 2), (Rgb{60, 60, 60}));
    // Without focus the middle, where the logo was, must be black.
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
    // Starts two pixels in to leave out the frame's ring at x1 + 1, which would otherwise count as
    // skeleton.
    EXPECT_GT(changed(shown, cv::Rect(kBox.x1 + 2, kBox.y1 + 2, 60, 170), {0, 0, 0}), 50);
    request.hidden = true;
    const auto hidden = r.renderer.render_frame(request).first;
    EXPECT_GT(changed(hidden, left_of_box, {0, 0, 0}), 50);
    // A spot on the right side of the ring, well away from the hand, so black here means the frame
    // was not drawn.
    EXPECT_EQ(at(hidden, kBox.x2 - 2, kBox.y1 + 100), (Rgb{0, 0, 0})) << "no frame";
    // Joints are drawn on the landmarks.
    const LandmarkMap lm =
        HandTracker::extract_landmarks(results->multi_hand_landmarks[0], 640, 360);
    // In MediaPipe's numbering 8 is the tip of the index finger and 0 the wrist.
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
    // The title is the same in both pictures and cancels out in the comparison; this strip is
    // where the banner has to appear.
    const cv::Rect banner(kBox.x1 + 20, kBox.y1 + 26, 280, 16);  // below the title
    const cv::Mat half = r.renderer.render_frame(request).first.clone();
    // Each entry of the checklist needs a time here for the training to count as completed; the
    // names must match those of the checklist.
    request.training_completed = {{"Pointer", kNow - 5}, {"Paste", kNow - 0.1}};
    const auto done = r.renderer.render_frame(request).first;
    const cv::Mat differs = done(banner) != half(banner);
    // The view counts channels, not pixels, so one pixel can add up to three: more than 100 means
    // at least 34 changed pixels.
    EXPECT_GT(cv::countNonZero(differs.reshape(1)), 100) << "TRAINING COMPLETED!";
}

// Where two pictures differ in any channel.
cv::Mat differing(const cv::Mat& a, const cv::Mat& b) {
    cv::Mat any;
    cv::transform(a != b, any, cv::Matx13f(1, 1, 1));
    return any;
}

struct TextOnTop {
    const char* name;
    std::function<void(RenderRequest&)> texts;  // what puts the texts there
    bool arrow;  // practice mode's arrow over them, else a hand's skeleton
};

std::ostream& operator<<(std::ostream& out, const TextOnTop& c) {
    return out << c.name;
}

class ATextPanel : public ::testing::TestWithParam<TextOnTop> {};

// A skeleton or practice mode's arrow that crosses a text leaves the text as
// it is: each of its pixels that does not depend on the picture (the letters
// and their shadow, drawn the same on black and on white) comes out the same
// with the hand or the arrow there.
TEST_P(ATextPanel, StaysAboveTheSkeletonAndTheArrow) {
    const TextOnTop& c = GetParam();
    Renderer r;
    const cv::Mat black(360, 640, CV_8UC3, cv::Scalar::all(0));
    const cv::Mat white(360, 640, CV_8UC3, cv::Scalar::all(255));
    const std::optional<HandResults> none;
    // A large open hand over the whole trackpad region.
    const auto hand = poses::open_palm().at(320, 300).size(260).build();
    const std::optional<HandResults> hands = results_of({{hand, "Right"}}, 640, 360);
    const auto texts_on = [&](const cv::Mat& image) {
        auto request = request_for(image, none);
        c.texts(request);
        return r.renderer.render_frame(request).first.clone();
    };
    const cv::Mat on_black = texts_on(black);
    const cv::Mat on_white = texts_on(white);
    // The letters and shadows, inside the frame's ring.
    cv::Mat text = (differing(on_black, on_white) == 0) & (differing(on_black, black) != 0);
    const cv::Rect inside(kBox.x1 + 3, kBox.y1 + 3, kBox.x2 - kBox.x1 - 6, kBox.y2 - kBox.y1 - 6);
    cv::Mat mask = cv::Mat::zeros(text.size(), CV_8U);
    text(inside).copyTo(mask(inside));
    ASSERT_GT(cv::countNonZero(mask), 30) << "no text to look at";

    const auto crossed = [&](bool with_texts, const cv::Point& tip) {
        auto request = request_for(black, c.arrow ? none : hands);
        if (with_texts) c.texts(request);
        if (c.arrow) request.practice_pointer = tip;
        return r.renderer.render_frame(request).first.clone();
    };
    // The arrow's tip where the arrow lies on most of the text's top line.
    cv::Point tip;
    if (c.arrow) {
        std::vector<cv::Point> points;
        cv::findNonZero(mask, points);
        const cv::Rect all = cv::boundingRect(points);
        int most = -1;
        for (int y = all.y - 6; y <= all.y + 4; y += 2)
            for (int x = all.x; x < all.x + all.width; x += 2) {
                const int n =
                    cv::countNonZero((differing(crossed(false, {x, y}), black) != 0) & mask);
                if (n > most) {
                    most = n;
                    tip = {x, y};
                }
            }
    }
    const cv::Mat over = crossed(true, tip);
    // Where the hand or the arrow lies on the text.
    const cv::Mat crossing = (differing(crossed(false, tip), black) != 0) & mask;
    ASSERT_GT(cv::countNonZero(crossing), 5) << "the hand or the arrow misses the text";
    const cv::Mat covered = (differing(over, on_black) != 0) & crossing;
    EXPECT_EQ(cv::countNonZero(covered), 0)
        << "pixels of the text covered by the " << (c.arrow ? "arrow" : "skeleton");
}

INSTANTIATE_TEST_SUITE_P(
    FrameRenderer, ATextPanel,
    ::testing::Values(TextOnTop{"QuickStart", [](RenderRequest& q) { q.app_start_time = kNow - 1; },
                                false},
                      TextOnTop{"Checklist",
                                [](RenderRequest& q) {
                                    q.training_mode = true;
                                    q.training_checklist = {"Spider-Man (Alt-Tab Menu)",
                                                            "Horns (Quick Alt-Tab)",
                                                            "V-Sign (Paste)",
                                                            "Pinky-Ring V (Copy)",
                                                            "Pinky Only (Esc)",
                                                            "3FP Ready",
                                                            "3FP Pinch",
                                                            "Enter (Ready)",
                                                            "Enter (Curled)",
                                                            "DPad (UP)"};
                                },
                                false},
                      TextOnTop{"LightWarning",
                                [](RenderRequest& q) {
                                    q.light_issues = {"Too Dark", "Blurry Image"};
                                },
                                false},
                      TextOnTop{"TrainingTitleUnderTheArrow",
                                [](RenderRequest& q) {
                                    q.training_mode = true;
                                    q.training_checklist = {"Pointer"};
                                },
                                true}),
    [](const auto& info) { return std::string(info.param.name); });

// Practice mode draws an arrow with its tip where the pointer would be, kept
// inside the trackpad region like the skeleton.
TEST(FrameRenderer, PracticeArrowWhereThePointerWouldBe) {
    Renderer r;
    const cv::Mat image(360, 640, CV_8UC3, cv::Scalar::all(0));
    const std::optional<HandResults> none;
    auto request = request_for(image, none);
    // The same request without the arrow, as the reference for both checks below.
    const cv::Mat without = r.renderer.render_frame(request).first.clone();
    request.practice_pointer = cv::Point(kBox.x1 + 100, kBox.y1 + 50);
    const cv::Mat with = r.renderer.render_frame(request).first;
    // Two pixels right of the tip and ten below it: the arrow extends down and to the right from
    // the point it marks.
    EXPECT_EQ(at(with, kBox.x1 + 102, kBox.y1 + 60), (Rgb{255, 255, 255})) << "inside the arrow";
    const cv::Rect around(kBox.x1 + 95, kBox.y1 + 45, 25, 30);
    // If the count over the whole picture equals the count within this small rectangle, no pixel
    // outside it changed.
    EXPECT_EQ(cv::countNonZero(differing(with, without)),
              cv::countNonZero(differing(with, without)(around)))
        << "only the arrow changed";
    // At the box's right edge the arrow is cut off at the edge.
    request.practice_pointer = cv::Point(kBox.x2 - 4, kBox.y1 + 50);
    const cv::Mat edge = r.renderer.render_frame(request).first;
    const cv::Rect right_of_box(kBox.x2, 0, 640 - kBox.x2, 360);
    EXPECT_EQ(cv::countNonZero(differing(edge, without)(right_of_box)), 0);
}

// The dwell click's ring around where the cursor rests fills clockwise from
// the top as the wait runs: at a third its right side is lit, its left not
// yet; full, all round. Nothing is drawn beyond it or in its middle, and it
// shows over the texts.
TEST(FrameRenderer, TheDwellRingFillsClockwise) {
    Renderer r;
    const cv::Mat image(360, 640, CV_8UC3, cv::Scalar::all(0));
    const std::optional<HandResults> none;
    auto request = request_for(image, none);
    const cv::Mat without = r.renderer.render_frame(request).first.clone();
    const cv::Point centre(kBox.x1 + 150, kBox.y1 + 90);
    const auto lit = [](const Rgb& c) { return c[2] > 200 && c[1] > 150 && c[0] < 100; };
    request.dwell = DwellRing{{1.0 * centre.x, 1.0 * centre.y}, 0.3};
    const cv::Mat third = r.renderer.render_frame(request).first.clone();
    EXPECT_TRUE(lit(at(third, centre.x, centre.y - 14))) << "the top";
    EXPECT_TRUE(lit(at(third, centre.x + 14, centre.y))) << "the right";
    EXPECT_FALSE(lit(at(third, centre.x - 14, centre.y))) << "the left, not yet";
    request.dwell->progress = 1.0;
    const cv::Mat full = r.renderer.render_frame(request).first;
    for (const cv::Point side :
         {cv::Point(0, -14), cv::Point(14, 0), cv::Point(0, 14), cv::Point(-14, 0)})
        EXPECT_TRUE(lit(at(full, centre.x + side.x, centre.y + side.y))) << side;
    const cv::Rect around(centre.x - 20, centre.y - 20, 41, 41);
    EXPECT_EQ(cv::countNonZero(differing(full, without)),
              cv::countNonZero(differing(full, without)(around)));
    EXPECT_EQ(at(full, centre.x, centre.y), at(without, centre.x, centre.y))
        << "the middle stays clear for the pointer's tip";

    // Over the quick-start text, which the user reads while the cursor rests on it.
    request.app_start_time = kNow - 1;
    const cv::Point under_text(kBox.x1 + 60, kBox.y1 + 45);
    request.dwell = DwellRing{{1.0 * under_text.x, 1.0 * under_text.y}, 1.0};
    const cv::Mat over_text = r.renderer.render_frame(request).first;
    for (const cv::Point side :
         {cv::Point(0, -14), cv::Point(14, 0), cv::Point(0, 14), cv::Point(-14, 0)})
        EXPECT_TRUE(lit(at(over_text, under_text.x + side.x, under_text.y + side.y))) << side;
}

// The texts on the preview as a 1920x1080 screen shows them.
constexpr int kDispW = 1409, kDispH = 793;
const TrackpadBox kScreenBox{352, 118, 1057, 516};
// The ring of kScreenBox by the same rule as in the colour test: x1 + 1 = 353, y1 + 1 = 119, x2 -
// 2 = 1055, y2 - 2 = 514. The text positions below are measured from these.
constexpr int kDx1 = 353, kDy1 = 119, kDx2 = 1055, kDy2 = 514;

// One text on the preview, with the place to look for it and the colour it must have.
struct PanelCase {
    const char* name;
    // Sets up the request so that the text shows.
    std::function<void(RenderRequest&)> show;
    // A stretch of one line of it: the left end of its baseline and a width.
    cv::Point baseline;
    // Kept within the text's own line, so that the samples come from its letters and the panel
    // behind them.
    int width;
    Rgb colour;
};

class TextOnItsPanel : public ::testing::TestWithParam<PanelCase> {};

// On a white picture as on a black one, the text is at least 4.5 times as
// bright as the panel behind it (or the panel at least 4.5 times as dark).
TEST_P(TextOnItsPanel, ReadsOnWhiteAndOnBlack) {
    const auto& c = GetParam();
    Renderer r;
    // If the picture shows through a panel, white and black are the two extremes it can add.
    for (const int grey : {255, 0}) {
        const cv::Mat image(kDispH, kDispW, CV_8UC3, cv::Scalar::all(grey));
        const std::optional<HandResults> none;
        auto request = request_for(image, none, kScreenBox);
        c.show(request);
        const cv::Mat picture = r.renderer.render_frame(request).first;
        // Eleven rows, from nine above the baseline to one below it, which takes in the letters
        // but not the neighbouring lines.
        const cv::Rect line(c.baseline.x, c.baseline.y - 9, c.width, 11);
        // Letters are thin strokes, so the commonest colour in the strip is taken as the panel's.
        const Colour behind = commonest(picture, line);
        const auto [text, off] = nearest(picture, line, c.colour);
        // Smoothed letters may have no pixel of the exact colour, so a small distance is allowed.
        // The check also fails when the text is missing, which the contrast alone might not
        // reveal.
        EXPECT_LE(off, 24) << "drawn in its colour on " << grey;
        EXPECT_GE(contrast_ratio(text, behind), 4.5)
            << "on " << grey << ": text " << text[0] << "," << text[1] << "," << text[2]
            << " behind " << behind[0] << "," << behind[1] << "," << behind[2];
    }
}

// Puts one open and one finished entry in each column. Columns are filled from top to bottom: the
// first two names go left, the last two right. The second name was finished 0.2 seconds ago and
// has the fresh colour, the fourth 9 seconds ago and has the settled one.
void training(RenderRequest& r) {
    r.training_mode = true;
    r.training_checklist = {"Spider-Man (Alt-Tab Menu)", "Horns (Quick Alt-Tab)", "V-Sign (Paste)",
                            "Pinky-Ring V (Copy)"};
    r.training_completed = {{"Horns (Quick Alt-Tab)", kNow - 0.2},
                            {"Pinky-Ring V (Copy)", kNow - 9}};
}

// Baselines are offsets from the ring: the checklist's rows lie at 75 and 92 below its top, the
// columns at 20 from its left side and 200 before its right.
INSTANTIATE_TEST_SUITE_P(
    Texts, TextOnItsPanel,
    ::testing::Values(
        PanelCase{"quick_start_heading",
                  [](RenderRequest& r) { r.app_start_time = kNow - 1; },
                  {kDx1 + 15, kDy1 + 30},
                  150,
                  {255, 255, 255}},
        PanelCase{"quick_start_last_line",
                  [](RenderRequest& r) { r.app_start_time = kNow - 1; },
                  {kDx1 + 15, kDy1 + 105},
                  300,
                  {255, 255, 255}},
        PanelCase{
            "training_title", training, {(kDx1 + kDx2) / 2 - 30, kDy1 + 20}, 60, {255, 255, 255}},
        PanelCase{
            "entry_open", training, {kDx1 + 20, kDy1 + 75}, 150, FrameRenderer::kOpenEntryColour},
        PanelCase{"entry_just_done", training, {kDx1 + 20, kDy1 + 92}, 150, {255, 190, 30}},
        PanelCase{"entry_done", training, {kDx2 - 200, kDy1 + 92}, 150, {255, 255, 255}},
        PanelCase{"entry_open_right",
                  training,
                  {kDx2 - 200, kDy1 + 75},
                  100,
                  FrameRenderer::kOpenEntryColour},
        PanelCase{"pose_names_while_glowing",
                  [](RenderRequest& r) {
                      training(r);
                      // A glow still running, 0.1 of 0.75 seconds in, changes the frame's colour;
                      // the pose names must stay white and readable meanwhile.
                      r.glow = {kNow - 0.1, 0.75, "on"};
                      r.training_lines = {"Right (Pointer): V-Sign (Paste)"};
                  },
                  {kScreenBox.x1 + 5, kScreenBox.y1 + 15},
                  200,
                  {255, 255, 255}}),
    [](const auto& info) { return std::string(info.param.name); });

// Entries that are many, long or in other scripts stay in their columns: the
// two columns keep apart, stay inside the frame and keep clear of the light
// warning and the person check's hint; what does not fit is cut with an
// ellipsis, and every character is drawn from a font that has it.
TEST(FrameRenderer, ManyLongAndForeignEntriesStayInTheirColumns) {
    Renderer r;
    std::vector<std::string> names;
    const char* samples[] = {
        "Gesture with a name far longer than any column of the checklist could hold",
        "\u624b\u52bf\u7ec3\u4e60\uff1a\u5f20\u5f00\u624b\u638c\u7136\u540e\u63e1\u62f3"
        "\u518d\u5f20\u5f00\u624b\u638c",
        "\u0625\u064a\u0645\u0627\u0621\u0629 \u0627\u0644\u064a\u062f "
        "\u0627\u0644\u0645\u0641\u062a\u0648\u062d\u0629 \u0645\u0639 "
        "\u0627\u0644\u0625\u0628\u0647\u0627\u0645",
        "\u0416\u0435\u0441\u0442 \u00ab\u0440\u043e\u0433\u0430\u00bb \u0434\u043b\u044f "
        "\u0431\u044b\u0441\u0442\u0440\u043e\u0433\u043e \u043f\u0435\u0440\u0435\u043a"
        "\u043b\u044e\u0447\u0435\u043d\u0438\u044f",
        "\u3058\u3083\u3093\u3051\u3093\u306e\u30b0\u30fc\u3068\u30d1\u30fc\u3092"
        "\u304f\u308a\u304b\u3048\u3059\u7df4\u7fd2",
    };
    // Joins two different samples, so most names mix scripts: number 3 takes samples 3 and 0. The
    // number in front keeps names apart that use the same samples, such as 3 and 8, which matters
    // because finished entries are looked up by name.
    for (int i = 0; i < 40; ++i)
        names.push_back(std::to_string(i) + " " + samples[i % 5] + " " + samples[(i + 2) % 5]);

    const cv::Mat image(kDispH, kDispW, CV_8UC3, cv::Scalar::all(255));
    const std::optional<HandResults> none;
    auto request = request_for(image, none, kScreenBox);
    request.training_mode = true;
    request.training_completed = {{names[3], kNow - 9}, {names[30], kNow - 0.1}};
    // Neither the light warning nor the hint, then both: where they lie.
    const cv::Mat bare = r.renderer.render_frame(request).first.clone();
    // The three pictures are built up in layers: bare, with the notes, then with the list.
    // Comparing neighbours isolates the pixels that one layer added.
    request.light_issues = {"Too Dark", "Blurry Image"};
    request.validator_text = "Hands not visible. Show open palm at about 40cm from your screen.";
    const cv::Mat with_notes = r.renderer.render_frame(request).first.clone();
    const cv::Mat notes = differing(with_notes, bare);
    cv::Rect warning, hint;  // right and left of the middle
    std::vector<cv::Point> pixels;
    cv::findNonZero(notes, pixels);
    // The |= operator grows a rectangle to take in the new pixel, and an empty one simply becomes
    // it. This yields the bounding box of each note, split at x = 704.
    for (const auto& p : pixels)
        (p.x > (kDx1 + kDx2) / 2 ? warning : hint) |= cv::Rect(p, cv::Size(1, 1));
    // An empty box would let the overlap checks below pass without looking at anything.
    ASSERT_FALSE(warning.empty());
    ASSERT_FALSE(hint.empty());

    request.training_checklist = names;
    const cv::Mat listed = r.renderer.render_frame(request).first.clone();
    const cv::Mat drawn = differing(listed, with_notes);
    ASSERT_GT(cv::countNonZero(drawn), 5000);

    // Inside the frame, off the two notes.
    const cv::Rect inside(kDx1 + 1, kDy1 + 1, kDx2 - kDx1 - 1, kDy2 - kDy1 - 1);
    cv::Mat outside = drawn.clone();
    // Blanks the permitted area in a copy, so whatever remains was drawn outside it.
    outside(inside).setTo(0);
    EXPECT_EQ(cv::countNonZero(outside), 0) << "beyond the trackpad frame";
    EXPECT_EQ(cv::countNonZero(drawn(warning)), 0) << "over the light warning " << warning;
    EXPECT_EQ(cv::countNonZero(drawn(hint)), 0) << "over the hint " << hint;

    // Below the title: two columns with a gap between them.
    const int left_x = kDx1 + 20, right_x = kDx2 - 200;
    // Cut by rows alone, so x still counts from the picture's left side. The centred title is left
    // out because it would bridge the gap.
    const cv::Mat rows = drawn(cv::Rect(0, kDy1 + 55, kDispW, kDy2 - kDy1 - 55));
    int gap = 0, run = 0;  // the widest stretch of empty pixel columns left of the right one
    // Looks at the 20 pixel columns before the right-hand text, x = 835 to 854; a single drawn
    // pixel ends a run.
    for (int x = right_x - 20; x < right_x; ++x) {
        run = cv::countNonZero(rows.col(x)) == 0 ? run + 1 : 0;
        gap = std::max(gap, run);
    }
    EXPECT_GE(gap, 3) << "the columns touch";
    // Both columns must hold plenty of text just inside their left edges, or a missing column
    // would pass as a wide gap.
    EXPECT_GT(cv::countNonZero(rows.col(left_x + 5)), 100);
    EXPECT_GT(cv::countNonZero(rows.col(right_x + 5)), 100);

    // The layout behind it: long names cut with an ellipsis, the rows that do
    // not fit counted, every glyph found.
    const auto qrect = [](const cv::Rect& c) { return QRect(c.x, c.y, c.width, c.height); };
    // The obstacles passed in are the boxes measured from the pixels above.
    const auto layout =
        r.renderer.layout_checklist(names, kScreenBox, {qrect(warning), qrect(hint)});
    const QString ellipsis = QString::fromUtf8("\u2026");
    int cut = 0, counted = 0;
    std::vector<std::string> missing_glyphs;
    for (const auto& cell : layout.cells) {
        // A negative entry marks the cell with the count of hidden rows, so its text is not
        // mistaken for a shortened name.
        cut += cell.entry >= 0 && cell.text.endsWith(ellipsis);
        counted += cell.entry < 0;
        QTextLayout text(cell.text, r.renderer.list_font());
        // Glyph runs exist only after a line has been laid out between beginLayout and endLayout.
        text.beginLayout();
        text.createLine();
        text.endLayout();
        // Qt falls back to other fonts for scripts the list font lacks and returns separate runs
        // for them. Glyph index 0 is a font's missing-character glyph.
        for (const QGlyphRun& run : text.glyphRuns()) {
            const auto glyphs = run.glyphIndexes();
            if (std::find(glyphs.begin(), glyphs.end(), 0u) != glyphs.end())
                missing_glyphs.push_back(cell.text.toStdString());
        }
    }
    EXPECT_EQ(missing_glyphs, std::vector<std::string>{}) << "characters without a glyph";
    EXPECT_GT(cut, 20);
    EXPECT_EQ(counted, 2) << "each column ends with the count of its hidden rows";
}

// A name in a right-to-left script still follows the "- " on the left.
TEST(FrameRenderer, RightToLeftNamesFollowTheDash) {
    Renderer r;
    const cv::Mat image(kDispH, kDispW, CV_8UC3, cv::Scalar::all(0));
    const std::optional<HandResults> none;
    auto request = request_for(image, none, kScreenBox);
    request.training_mode = true;
    // A box 7 wide and 15 high at the first entry's baseline, narrow enough to hold the dash and
    // not the name.
    const cv::Rect dash(kDx1 + 20, kDy1 + 75 - 12, 7, 15);
    request.training_checklist = {"Open Palm"};
    const cv::Mat latin = r.renderer.render_frame(request).first(dash).clone();
    request.training_checklist = {"\u0643\u0641 \u0645\u0641\u062a\u0648\u062d\u0629"};
    const cv::Mat arabic = r.renderer.render_frame(request).first(dash).clone();
    // Makes sure that something is drawn in the box at all; otherwise two empty boxes would pass
    // as equal.
    EXPECT_GT(
        cv::countNonZero(differing(latin, cv::Mat(latin.size(), CV_8UC3, cv::Scalar::all(0)))), 0);
    EXPECT_EQ(cv::countNonZero(differing(latin, arabic)), 0);
}

}  // namespace
}  // namespace kelmtor
