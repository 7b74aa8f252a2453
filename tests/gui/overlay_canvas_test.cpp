// The mini status overlay's picture, without a window.
#include "gui/overlay_canvas.h"

#include <gtest/gtest.h>

#include <QFontDatabase>

#include "support/contrast.h"
#include "support/dispatch_rig.h"
#include "support/poses.h"

namespace kelmtor {
namespace {

using namespace test;

using Rgb3 = std::array<int, 3>;

// Mat::at takes the row before the column, so y goes first here although callers pass x first. The
// picture must be CV_8UC3; the channels come back in their stored order.
Rgb3 at(const cv::Mat& m, int x, int y) {
    const auto p = m.at<cv::Vec3b>(y, x);
    return {p[0], p[1], p[2]};
}

// Non-black pixels above the status bar in a column range.
int lit(const cv::Mat& m, int x0, int x1) {
    int n = 0;
    // Rows 0 to 217 only, clear of the line that StatusBarFrameLineAndLightSquare samples at rows
    // 220 and 222. The x1 column is left out, so the ranges 0-180 and 180-360 share no pixel.
    for (int y = 0; y < 218; ++y)
        for (int x = x0; x < x1; ++x) n += at(m, x, y) != Rgb3{0, 0, 0};
    return n;
}

// Each test builds its own, so nothing drawn in one carries over to the next. The system font
// needs the Qt application to exist already.
struct Canvas {
    OverlayCanvas canvas{QFontDatabase::systemFont(QFontDatabase::FixedFont)};
    // A rendered frame: grey, 640x360.
    cv::Mat frame{360, 640, CV_8UC3, cv::Scalar(120, 120, 120)};
};

TEST(OverlayCanvas, SizesAndSlotsByHandMode) {
    Canvas c;
    const auto left = poses::open_palm().left_hand().at(150, 300).build();
    const auto right = poses::open_palm().at(500, 300).build();
    const std::optional<HandResults> both =
        results_of({{left, "Left"}, {right, "Right"}}, 640, 360);
    OverlayState two;
    two.two_hand_mode = true;
    const cv::Mat wide = c.canvas.draw(c.frame, both, {255, 255, 255}, two);
    EXPECT_EQ(wide.size(), cv::Size(360, 240));
    EXPECT_GT(lit(wide, 0, 180), 1000) << "the left hand in the left slot";
    EXPECT_GT(lit(wide, 180, 360), 1000) << "the right hand in the right slot";

    // The second hand still stands at x 500 but is labelled "Left": the empty right slot shows
    // that the label picks the slot, not the position.
    const std::optional<HandResults> two_lefts =
        results_of({{left, "Left"}, {right, "Left"}}, 640, 360);
    const cv::Mat lefts = c.canvas.draw(c.frame, two_lefts, {255, 255, 255}, two);
    EXPECT_EQ(lit(lefts, 180, 360), 0) << "both in the left slot";

    OverlayState one;
    const cv::Mat narrow = c.canvas.draw(c.frame, both, {255, 255, 255}, one);
    EXPECT_EQ(narrow.size(), cv::Size(180, 240));
    // The same hands are passed again, so only this flag can account for the empty picture.
    one.track_flag = false;
    EXPECT_EQ(lit(c.canvas.draw(c.frame, both, {255, 255, 255}, one), 0, 180), 0)
        << "tracking off: no close-ups";
}

TEST(OverlayCanvas, StatusBarFrameLineAndLightSquare) {
    Canvas c;
    OverlayState s;
    s.light_colour = Rgb3{0, 255, 0};
    s.light_score = 3;
    const cv::Mat m = c.canvas.draw(c.frame, std::nullopt, {255, 165, 0}, s);
    // Rows 220 and 222 have the colour handed to draw, row 239 (the last of 240) the bar's own
    // near-black. The square's green differs from both, so no sample can pass on another's colour.
    EXPECT_EQ(at(m, 100, 220), (Rgb3{255, 165, 0}));
    EXPECT_EQ(at(m, 100, 222), (Rgb3{255, 165, 0}));
    EXPECT_EQ(at(m, 100, 239), (Rgb3{15, 15, 15}));
    EXPECT_EQ(at(m, 170, 230), (Rgb3{0, 255, 0}));
}

// The light warning reads on its dark panel, whatever the close-ups above it show.
TEST(OverlayCanvas, TheLightWarningReadsOnItsPanel) {
    Canvas c;
    const std::optional<HandResults> hand =
        results_of({{poses::open_palm().at(320, 250).size(200).build(), "Right"}}, 640, 360);
    OverlayState s;
    s.light_colour = Rgb3{255, 0, 0};
    s.light_score = 0;
    // A white and a black frame are the two extremes the close-up can put behind the panel.
    for (const int grey : {255, 0}) {
        const cv::Mat frame(360, 640, CV_8UC3, cv::Scalar::all(grey));
        const cv::Mat m = c.canvas.draw(frame, hand, {255, 255, 255}, s);
        // Columns 60 to 161 and rows 226 to 236: the width of 102 stops short of the last 18
        // columns, where the light square is (sampled at x 170 above).
        const cv::Rect line(60, 226, 180 - 18 - 60, 11);
        const Colour behind = commonest(m, line);
        const auto [text, off] = nearest(m, line, OverlayCanvas::kWarningColour);
        EXPECT_LE(off, 24) << "LIGHTING POOR! in its colour";
        EXPECT_GE(contrast_ratio(text, behind), 4.5) << "on " << grey;
    }
}

TEST(OverlayCanvas, Texts) {
    EXPECT_EQ(OverlayCanvas::mode_text(true, {}), "TRK ON");
    EXPECT_EQ(OverlayCanvas::mode_text(false, {}), "TRK OFF");
    EXPECT_EQ(OverlayCanvas::mode_text(true, {"ALT", "CTRL"}), "TRK ON | ALT+CTRL");
    EXPECT_EQ(OverlayCanvas::mode_text(true, {}, "paused: mouse in use"), "paused: mouse in use");
    // Tracking off wins over the pause text, which replaces the whole line only while tracking is
    // on.
    EXPECT_EQ(OverlayCanvas::mode_text(false, {}, "paused: mouse in use"), "TRK OFF");
    EXPECT_EQ(OverlayCanvas::light_warning(4, {"Blurry Image"}), "LIGHTING SUBOPTIMAL");
    EXPECT_EQ(OverlayCanvas::light_warning(2, {"Too Dark"}), "LIGHTING POOR!");
    // A score of 2 warns only with an issue named; at 1 and -1 the warning comes without one.
    EXPECT_EQ(OverlayCanvas::light_warning(2, {}), "");
    EXPECT_EQ(OverlayCanvas::light_warning(1, {}), "LIGHTING POOR!");
    EXPECT_EQ(OverlayCanvas::light_warning(-1, {}), "LIGHTING POOR!");
}

}  // namespace
}  // namespace kelmtor
