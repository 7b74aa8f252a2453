/*
 * Checks the light rating and the motion detection on inputs whose answers are known. The light
 * tests first give plain numbers to rate, then whole pictures to analyze, so that the rating rules
 * and the measuring can fail separately. The motion tests draw white rectangles on black with
 * scene, or use coloured pictures, and pass them to a detector one by one. A detector keeps a
 * history, so the order of calls matters: four frames of one size must go in before the fifth can
 * give a mask or a box.
 */
#include <gtest/gtest.h>

#include <opencv2/imgproc.hpp>

#include "support/footage.h"
#include "vision/camera/footage_reader.h"
#include "vision/scene/ambient_light_analyzer.h"
#include "vision/scene/motion_detector.h"

namespace kelmtor {
namespace {

using Issues = std::vector<std::string>;

// One row of the table below: the measures given to rate and the report expected back. The name
// becomes part of the test's name, so it must be unique and hold only letters, digits and
// underscores.
struct LightCase {
    const char* name;
    AmbientLightAnalyzer::Measures measures;
    int score;
    std::array<int, 3> colour;
    Issues issues;
};

class LightRating : public ::testing::TestWithParam<LightCase> {};

TEST_P(LightRating, ScoreColourAndIssues) {
    const auto& c = GetParam();
    const LightReport r = AmbientLightAnalyzer::rate(c.measures);
    EXPECT_EQ(r.score, c.score);
    EXPECT_EQ(r.colour, c.colour);
    // Compared as ordered lists, so the order in which rate adds the issues matters too.
    EXPECT_EQ(r.issues, c.issues);
}

// The last two rows show when blur counts. Contrast 15 with sharpness 0.1 gives only Poor
// Contrast, while contrast 16 with sharpness 14 gives both issues.
INSTANTIATE_TEST_SUITE_P(
    Table, LightRating,
    ::testing::Values(
        LightCase{"black", {0, 0, 0}, 0, {255, 0, 0}, {"Zero Visibility", "Poor Contrast"}},
        LightCase{"uniform_grey", {128, 0, 0}, 2, {255, 255, 0}, {"Poor Contrast"}},
        LightCase{"excellent", {120, 60, 100}, 4, {0, 100, 255}, {}},
        LightCase{"blurry", {120, 60, 30}, 1, {255, 165, 0}, {"Blurry Image"}},
        LightCase{"glare", {210, 40, 200}, 2, {255, 255, 0}, {"Strong Backlight/Glare"}},
        LightCase{"too_dark", {35, 45, 200}, 1, {255, 165, 0}, {"Too Dark"}},
        LightCase{"very_good", {100, 40, 200}, 3, {0, 255, 0}, {}},
        LightCase{"low_contrast_skips_blur", {100, 15, 0.1}, 2, {255, 255, 0}, {"Poor Contrast"}},
        LightCase{"sharpness_below_15",
                  {100, 16, 14},
                  1,
                  {255, 165, 0},
                  {"Poor Contrast", "Blurry Image"}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(AmbientLight, MeasuresRealPictures) {
    const AmbientLightAnalyzer analyzer;
    const LightReport black = analyzer.analyze(cv::Mat(120, 160, CV_8UC3, cv::Scalar(0, 0, 0)));
    EXPECT_EQ(black.issues, (Issues{"Zero Visibility", "Poor Contrast"}));
    // A single-channel picture is accepted as well as a three-channel one. All its pixels are 128,
    // so its contrast is 0 and it scores 2, like the uniform_grey row.
    const LightReport grey = analyzer.analyze(cv::Mat(120, 160, CV_8UC1, cv::Scalar(128)));
    EXPECT_EQ(grey.score, 2);
    // Stripes of 40 and 200: bright 120, contrast 80, sharp edges; blurred, the same
    // picture loses its sharpness.
    cv::Mat stripes(120, 160, CV_8UC3);
    // Columns 0 to 3 are 40, columns 4 to 7 are 200, and so on: 20 bands of each, so every pixel
    // lies 80 from the mean of 120.
    for (int x = 0; x < 160; ++x) stripes.col(x).setTo(cv::Scalar::all((x / 4) % 2 ? 200 : 40));
    EXPECT_EQ(analyzer.analyze(stripes).issues, Issues{});
    cv::Mat soft;
    cv::Mat wide(120, 160, CV_8UC3);
    for (int x = 0; x < 160; ++x) wide.col(x).setTo(cv::Scalar::all(x < 80 ? 40 : 200));
    // One wide edge is blurred here and not the stripes, because a sigma of 15 would smear
    // four-pixel bands into nearly even grey. The contrast would then be too low for blur to be
    // rated.
    cv::GaussianBlur(wide, soft, cv::Size(41, 41), 15);
    const auto m = AmbientLightAnalyzer::measure([&] {
        cv::Mat g;
        cv::cvtColor(soft, g, cv::COLOR_RGB2GRAY);
        return g;
    }());
    // At a contrast of 15 or less the blur would not be rated, and the check below would fail for
    // the wrong reason.
    ASSERT_GT(m.contrast, 15);
    EXPECT_EQ(analyzer.analyze(soft).issues, Issues{"Blurry Image"});
}

// The blur rating does not depend on how much the picture was scaled: a
// frame of an ordinary 640x480 webcam (the shared signing clips, soft as
// webcams are) is not blurry at its own size, scaled up 2.2 times as the
// display frame of a 1920x1080 screen shows it, or twice, or halved; the same
// frame out of focus is blurry at its own size and scaled up.
TEST(AmbientLight, TheBlurRatingDoesNotDependOnThePicturesScale) {
    const AmbientLightAnalyzer analyzer;
    for (const char* clip : {"webcam_asl_book.mkv", "webcam_asl_bird.mkv"}) {
        FootageReader reader({(test::testdata_dir() / "hands" / "video" / clip).string()});
        cv::Mat bgr, rgb;
        // Keeps the 30th frame, and ends the test if the clip is shorter.
        for (int i = 0; i < 30; ++i) ASSERT_TRUE(reader.next(bgr));
        // Keeps rows 60 to 419 of the 480, which gives 640x360, the same 16:9 shape as a 1920x1080
        // screen.
        cv::cvtColor(bgr(cv::Rect(0, 60, 640, 360)), rgb, cv::COLOR_BGR2RGB);
        cv::Mat defocused;
        // The empty size lets OpenCV derive the kernel from the sigma of 3. The blur is applied
        // before scaling, so it grows and shrinks with the picture as real defocus would.
        cv::GaussianBlur(rgb, defocused, cv::Size(0, 0), 3.0);
        for (const double scale : {1.0, 2.2, 2.0, 0.5}) {
            cv::Mat sharp_at, soft_at;
            // Area averaging avoids the aliasing that linear sampling can leave when shrinking,
            // which would look like extra sharpness.
            const auto how = scale >= 1.0 ? cv::INTER_LINEAR : cv::INTER_AREA;
            cv::resize(rgb, sharp_at, cv::Size(), scale, scale, how);
            cv::resize(defocused, soft_at, cv::Size(), scale, scale, how);
            const auto blurry = [](const LightReport& r) {
                return std::find(r.issues.begin(), r.issues.end(), "Blurry Image") !=
                       r.issues.end();
            };
            EXPECT_FALSE(blurry(analyzer.analyze(sharp_at))) << clip << " at " << scale;
            // Halving the picture also halves the blur, to a sigma of about 1.5, so no answer is
            // required for the defocused frame at 0.5.
            if (scale >= 1.0) {
                EXPECT_TRUE(blurry(analyzer.analyze(soft_at))) << clip << " at " << scale;
            }
        }
    }
}

// Draws one black single-channel frame with a white block for each rectangle; an empty list gives
// a still frame. The rectangles must lie inside the picture, or OpenCV throws.
cv::Mat scene(std::initializer_list<cv::Rect> moving, int w = 320, int h = 240) {
    cv::Mat picture(h, w, CV_8UC1, cv::Scalar(0));
    for (const auto& r : moving) picture(r).setTo(255);
    return picture;
}

TEST(MotionDetector, FifthFrameComparesWithTheFirst) {
    MotionDetector detector(1, 10, 100);  // no blur: exact regions
    for (int i = 0; i < 4; ++i) {
        const auto r = detector.get_largest_motion_box(scene({}));
        EXPECT_FALSE(r.box.has_value());
        EXPECT_FALSE(r.mask.has_value());
    }
    // A mask without a box means that frames were compared and nothing moved. With too little
    // history, as in the four calls above, there is no mask either.
    const auto still = detector.get_largest_motion_box(scene({}));
    ASSERT_TRUE(still.mask.has_value());
    EXPECT_FALSE(still.box.has_value());
    EXPECT_EQ(cv::countNonZero(*still.mask), 0);
}

TEST(MotionDetector, LargestRegionGivesTheBoxAndEveryRegionFillsTheMask) {
    MotionDetector detector(1, 10, 1000);
    for (int i = 0; i < 4; ++i) detector.get_largest_motion_box(scene({}));
    // After one erosion: 42x42 (area 41*41 = 1681) and 62x52 (61*51 = 3111).
    const auto r = detector.get_largest_motion_box(scene({{10, 10, 44, 44}, {150, 100, 64, 54}}));
    ASSERT_TRUE(r.box.has_value());
    // The erosion takes one pixel from each side, so 150, 100, 64, 54 becomes 151, 101, 62, 52.
    EXPECT_EQ(*r.box, cv::Rect(151, 101, 62, 52));
    // The smaller region is over the minimum area too (1681 against 1000), so it is in the mask
    // although the box leaves it out. Note that at takes the row first: the next line reads x 180,
    // y 120.
    EXPECT_EQ((*r.mask).at<uchar>(30, 30), 255);
    EXPECT_EQ((*r.mask).at<uchar>(120, 180), 255);
}

TEST(MotionDetector, OfEqualRegionsTheFirstFoundIsKept) {
    MotionDetector detector(1, 10, 1000);
    for (int i = 0; i < 4; ++i) detector.get_largest_motion_box(scene({}));
    const auto r = detector.get_largest_motion_box(scene({{10, 10, 44, 44}, {200, 150, 44, 44}}));
    ASSERT_TRUE(r.box.has_value());
    // Contours are found from the bottom of the picture up.
    EXPECT_EQ(r.box->y, 151);
}

TEST(MotionDetector, ARegionOfExactlyMinAreaIsIgnored) {
    MotionDetector detector(1, 10, 900);
    for (int i = 0; i < 4; ++i) detector.get_largest_motion_box(scene({}));
    // The contour runs through pixel centres, so 31x31 pixels measure 30 * 30 = 900. The limit is
    // exclusive: 900 is refused here and accepted below with a minimum of 899.
    const auto exact =
        detector.get_largest_motion_box(scene({{50, 50, 33, 33}}));  // 31x31: area 900
    EXPECT_FALSE(exact.box.has_value());
    EXPECT_EQ(cv::countNonZero(*exact.mask), 0);
    MotionDetector other(1, 10, 899);
    for (int i = 0; i < 4; ++i) other.get_largest_motion_box(scene({}));
    EXPECT_TRUE(other.get_largest_motion_box(scene({{50, 50, 33, 33}})).box.has_value());
}

TEST(MotionDetector, ASizeChangeRestartsTheHistory) {
    MotionDetector detector(1, 10, 100);
    for (int i = 0; i < 5; ++i) detector.get_largest_motion_box(scene({}));
    // This frame has a full history behind it, but of another size. It becomes the first of a new
    // history, so three more frames give no mask and the fourth after it does.
    const auto changed = detector.get_largest_motion_box(scene({}, 160, 120));
    EXPECT_FALSE(changed.mask.has_value());
    for (int i = 0; i < 3; ++i)
        EXPECT_FALSE(detector.get_largest_motion_box(scene({}, 160, 120)).mask.has_value());
    EXPECT_TRUE(detector.get_largest_motion_box(scene({}, 160, 120)).mask.has_value());
}

// Frames only remembered (while a hand is tracked) give the later comparisons
// exactly the answers they would have had if every frame had been compared,
// across a size change too.
TEST(MotionDetector, RememberedFramesCompareAsIfEveryFrameHadBeen) {
    std::vector<cv::Mat> frames;
    for (int i = 0; i < 12; ++i) {
        cv::Mat f(240, 320, CV_8UC3, cv::Scalar(90, 90, 90));
        f(cv::Rect(20 + 15 * i, 40 + 5 * i, 60, 50)).setTo(cv::Scalar(250, 200, 10));
        // The last three frames are half the size, which restarts the history at frame 9.
        if (i >= 9) cv::resize(f, f, cv::Size(160, 120));
        frames.push_back(f);
    }
    // Each value moves the point where comparing begins: 4 starts at the first frame that can give
    // a mask, 6 in the middle of the run, 9 on the first small frame and 10 just after it.
    for (const int remembered : {1, 4, 6, 9, 10}) {
        MotionDetector every(15, 15, 100), some(15, 15, 100);
        for (int i = 0; i < 12; ++i) {
            const auto expected = every.get_largest_motion_box(frames[i]);
            if (i < remembered) {
                some.remember(frames[i]);
                continue;
            }
            const auto got = some.get_largest_motion_box(frames[i]);
            ASSERT_EQ(got.box, expected.box) << "frame " << i << ", remembered " << remembered;
            ASSERT_EQ(got.mask.has_value(), expected.mask.has_value());
            if (got.mask) {
                // Comparing two masks gives 255 wherever they differ, so a count of zero means
                // they are identical.
                EXPECT_EQ(cv::countNonZero(*got.mask != *expected.mask), 0);
            }
        }
    }
}

TEST(MotionDetector, ColourPicturesAndTheWindowsSettings) {
    MotionDetector detector(15, 15, 1000);
    cv::Mat still(240, 320, CV_8UC3, cv::Scalar(90, 90, 90));
    for (int i = 0; i < 4; ++i) detector.get_largest_motion_box(still);
    cv::Mat moved = still.clone();
    cv::rectangle(moved, cv::Rect(100, 60, 80, 100), cv::Scalar(250, 220, 200), cv::FILLED);
    const auto r = detector.get_largest_motion_box(moved);
    ASSERT_TRUE(r.box.has_value());
    // The larger blur shifts the edges of the region, so the box is checked with tolerances and
    // not exactly.
    EXPECT_NEAR(r.box->x, 100, 10);
    EXPECT_NEAR(r.box->width, 80, 20);
}

}  // namespace
}  // namespace kelmtor
