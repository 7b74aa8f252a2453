// The display frame is the worker's picture scaled to the display size, drawn
// only in part: a part drawn alone is the part cut from the whole picture
// scaled, and rectangles map between the two in whole pixels that cover them.
#include "pipeline/display_frame.h"

#include <gtest/gtest.h>

#include <opencv2/imgproc.hpp>

#include "support/footage.h"

namespace kelmtor {
namespace {

struct Part {
    const char* name;
    cv::Size display;
    cv::Rect region;
};

class DisplayFrameParts : public ::testing::TestWithParam<Part> {};

// The picture of a camera (640x360); a part drawn alone against the same part
// of the whole picture scaled up: the same pixels where display pixels fall on
// picture pixels (scale 2), within half a display pixel's shift otherwise.
TEST_P(DisplayFrameParts, APartDrawnAloneIsThePartOfTheWholeScaled) {
    const Part part = GetParam();
    const cv::Mat picture = test::load_rgb("images/mps_hlvideo_frame100.jpg");
    ASSERT_EQ(picture.size(), cv::Size(640, 360));
    const DisplayFrame frame(picture.size(), part.display);
    EXPECT_EQ(frame.display(), part.display);

    cv::Mat whole;
    cv::resize(picture, whole, part.display, 0, 0, cv::INTER_LINEAR);
    const cv::Mat drawn = frame.region(picture, part.region);
    ASSERT_EQ(drawn.size(), part.region.size());
    cv::Mat difference;
    cv::absdiff(drawn, whole(part.region), difference);
    double worst = 0;
    cv::minMaxLoc(difference.reshape(1), nullptr, &worst);
    if (part.display == cv::Size(1280, 720)) {
        EXPECT_EQ(worst, 0.0);
    } else {
        EXPECT_LT(cv::mean(difference)[0], 1.5);
        EXPECT_LT(worst, 40.0);
    }
}

INSTANTIATE_TEST_SUITE_P(Regions, DisplayFrameParts,
                         ::testing::Values(Part{"Whole2x", {1280, 720}, {0, 0, 1280, 720}},
                                           Part{"Inside2x", {1280, 720}, {101, 57, 900, 500}},
                                           Part{"FarCorner2x", {1280, 720}, {1001, 601, 279, 119}},
                                           Part{"OnePixel2x", {1280, 720}, {1279, 719, 1, 1}},
                                           Part{"Whole", {1409, 793}, {0, 0, 1409, 793}},
                                           Part{"Trackpad", {1409, 793}, {163, 95, 1083, 603}},
                                           Part{"FarCorner", {1409, 793}, {1200, 700, 209, 93}},
                                           Part{"NearCorner", {1409, 793}, {0, 0, 37, 23}}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(DisplayFrame, ThePicturesOwnSizeIsDrawnWithoutScaling) {
    const cv::Mat picture(180, 320, CV_8UC3, cv::Scalar(1, 2, 3));
    const DisplayFrame frame(picture.size(), {});
    EXPECT_EQ(frame.display(), picture.size());
    const cv::Mat part = frame.region(picture, {10, 20, 30, 40});
    EXPECT_EQ(part.datastart, picture.datastart) << "a view of the picture";
    EXPECT_EQ(part.size(), cv::Size(30, 40));
    EXPECT_TRUE(frame.region(picture, {400, 0, 10, 10}).empty()) << "outside the frame";
}

TEST(DisplayFrame, RectanglesMapToThePixelsThatCoverThem) {
    const DisplayFrame frame({640, 360}, {1409, 793});
    // A motion box of the picture, in display pixels and back: it covers no less.
    const cv::Rect box(30, 200, 50, 80);
    const cv::Rect shown = frame.to_display(box);
    EXPECT_LE(shown.x, 30 * 1409 / 640);
    EXPECT_GE(shown.br().x, (80 * 1409 + 639) / 640);
    EXPECT_EQ(frame.to_picture(shown) & box, box);
    EXPECT_LE(frame.to_picture(shown).width, box.width + 2);
    // Clamped to the picture and to the display frame.
    EXPECT_EQ(frame.to_picture({-100, -100, 3000, 3000}), cv::Rect(0, 0, 640, 360));
    EXPECT_EQ(frame.to_display({600, 300, 100, 100}), cv::Rect(1320, 660, 89, 133));
}

}  // namespace
}  // namespace kelmtor
