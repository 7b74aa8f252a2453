// The two-hand screenshot: framed, index tips together, apart.
#include <gtest/gtest.h>

#include <charconv>
#include <filesystem>
#include <functional>
#include <system_error>

#include "support/dispatch_rig.h"
#include "support/poses.h"
#include "support/temp_dir.h"

namespace kelmtor {
namespace {

using namespace test;
using namespace test::poses;
using Lines = std::vector<std::string>;

// Two open hands of the reference size side by side, the right one shifted
// so that its thumb tip lies `thumb_gap` pixels right of the left thumb tip
// and its index tip `index_gap` pixels right of the left index tip (as near
// as whole pixels allow).
std::vector<SeenHand> frame_hands(double thumb_gap, double index_gap) {
    const LandmarkMap l = open_palm().size(kReferenceSize).left_hand().at(250, 330).build();
    LandmarkMap r = open_palm().size(kReferenceSize).at(390, 330).build();
    const double dx = l[4].x + thumb_gap - r[4].x;
    const double dy = l[4].y - r[4].y;
    for (auto& p : r) p = {p.x + static_cast<int>(dx), p.y + static_cast<int>(dy)};
    // Bend the right index tip towards or away from the left one.
    r[8] = {l[8].x + static_cast<int>(index_gap), l[8].y};
    return {{l, "Left"}, {r, "Right"}};
}

struct ScreenshotRig : DispatchRig {
    ScreenshotRig() {
        screenshot_folder = (dir.path() / "shots").string() + "/";
        desktop.set_screen(64, 48);
    }
    TempDir dir;
};

const auto kFramed = [] { return frame_hands(10, 150); };
const auto kFramedTouching = [] { return frame_hands(10, 10); };

TEST(ScreenshotGesture, FramedTogetherApartTakesOneScreenshot) {
    ScreenshotRig rig;
    ASSERT_TRUE(rig.gr.is_open_palm(kFramed()[0].lm));
    ASSERT_TRUE(rig.gr.is_open_palm(kFramed()[1].lm));
    rig.pass(kFramed());
    EXPECT_EQ(rig.dispatcher.screenshot_gesture().state(), "PREPARE");
    rig.pass(kFramedTouching());
    EXPECT_EQ(rig.dispatcher.screenshot_gesture().state(), "READY");
    rig.pass(kFramed());
    EXPECT_EQ(rig.dispatcher.screenshot_gesture().state(), "IDLE");
    EXPECT_EQ(rig.dispatcher.screenshot_gesture().cooldown(), 60);
    const std::string folder = (rig.dir.path() / "shots").string();
    EXPECT_EQ(rig.messages(),
              (Lines{"Screenshot Mode: PREPARED", "Screenshot Mode: READY (Release to Snap)",
                     "Screenshot Saved to " + folder}));
    // The missing folder was made; one PNG in it; the clipboard has the picture.
    int files = 0;
    for (const auto& f : std::filesystem::directory_iterator(folder)) {
        EXPECT_EQ(f.path().extension(), ".png");
        ++files;
    }
    EXPECT_EQ(files, 1);
    EXPECT_FALSE(rig.desktop.clipboard().png.empty());
    ASSERT_EQ(rig.host.glows.size(), 2u);
    EXPECT_EQ(rig.host.glows[0].type, "on");
    EXPECT_EQ(rig.host.glows[1].type, "focus");

    // The next 60 two-hand passes do nothing, framed or not; the 61st prepares again.
    rig.clear();
    rig.passes(60, kFramed());
    EXPECT_EQ(rig.messages(), Lines{});
    rig.pass(kFramed());
    EXPECT_EQ(rig.messages(), Lines{"Screenshot Mode: PREPARED"});
}

TEST(ScreenshotGesture, NoReadyWithoutPreparedAndNoShotWithoutReady) {
    ScreenshotRig rig;
    rig.pass(kFramedTouching());
    EXPECT_EQ(rig.dispatcher.screenshot_gesture().state(), "PREPARE") << "tips touching at once";
    rig.pass(kFramed());
    EXPECT_EQ(rig.dispatcher.screenshot_gesture().state(), "PREPARE") << "apart while prepared";
    EXPECT_FALSE(std::filesystem::exists(rig.dir.path() / "shots"));
}

// 80 pixels between hands of the reference size; for hands twice as large, 160.
TEST(ScreenshotGesture, ThumbsEightyPixelsApartDoNotTouch) {
    ScreenshotRig rig;
    rig.pass(frame_hands(80, 150));
    EXPECT_EQ(rig.dispatcher.screenshot_gesture().state(), "IDLE");
    rig.pass(frame_hands(79, 150));
    EXPECT_EQ(rig.dispatcher.screenshot_gesture().state(), "PREPARE");
    ScreenshotRig near;
    auto twice = frame_hands(0, 300);
    for (auto& hand : twice) {
        for (auto& p : hand.lm) p = {2 * p.x, 2 * p.y};
    }
    twice[1].lm[4] = {twice[0].lm[4].x + 150, twice[0].lm[4].y};
    near.pass(twice);
    EXPECT_EQ(near.dispatcher.screenshot_gesture().state(), "PREPARE");
}

TEST(ScreenshotGesture, CancelledByAClosedPalmOrByLosingBothHands) {
    {
        ScreenshotRig rig;
        rig.pass(kFramed());
        rig.pass(kFramedTouching());
        auto hands = kFramed();
        hands[0].lm = fist().left_hand().at(250, 330).build();
        rig.clear();
        rig.pass(hands);
        EXPECT_EQ(rig.messages(), Lines{"Screenshot Mode: CANCELED"});
        EXPECT_EQ(rig.dispatcher.screenshot_gesture().state(), "IDLE");
    }
    {
        ScreenshotRig rig;
        rig.pass(kFramed());
        rig.pass(kFramedTouching());
        rig.clear();
        rig.pass({});
        EXPECT_EQ(rig.messages(), Lines{"Screenshot Mode: CANCELED (Hand Lost)"});
        EXPECT_EQ(rig.dispatcher.screenshot_gesture().state(), "IDLE");
    }
}

TEST(ScreenshotGesture, OneHandLeavingKeepsItReady) {
    ScreenshotRig rig;
    rig.pass(kFramed());
    rig.pass(kFramedTouching());
    rig.passes(5, {kFramed()[0]});
    EXPECT_EQ(rig.dispatcher.screenshot_gesture().state(), "READY");
    rig.pass(kFramed());
    EXPECT_EQ(rig.dispatcher.screenshot_gesture().state(), "IDLE");
    EXPECT_EQ(rig.dispatcher.screenshot_gesture().cooldown(), 60);
}

// A screen that cannot be captured ends the route ("Tracking error") and the
// gesture stays ready to try again.
TEST(ScreenshotGesture, AFailedCaptureStaysReady) {
    ScreenshotRig rig;
    rig.desktop.fail("capture");
    rig.pass(kFramed());
    rig.pass(kFramedTouching());
    rig.pass(kFramed());
    EXPECT_EQ(rig.dispatcher.screenshot_gesture().state(), "READY");
    ASSERT_EQ(rig.errors.size(), 1u);
    EXPECT_EQ(rig.errors[0].rfind("Tracking error: ", 0), 0u) << rig.errors[0];
}

// A file that cannot be written is not reported as saved, and the message
// says why: a folder stands where the file would go, or a file where the
// folder would be made.
TEST(ScreenshotGesture, AFileThatCannotBeWrittenIsNotCalledSavedAndSaysWhy) {
    namespace fs = std::filesystem;
    const struct {
        const char* name;
        std::function<void(const fs::path& folder, const std::string& file)> block;
        std::string why;
    } rows[] = {
        {"a folder in the file's place",
         [](const fs::path& folder, const std::string& file) {
             fs::create_directories(folder / file);
         },
         std::make_error_code(std::errc::is_a_directory).message()},
        {"a file in the folder's place",
         [](const fs::path& folder, const std::string&) { write_text(folder, "x"); },
         "the folder could not be made (" +
             std::make_error_code(std::errc::not_a_directory).message() + ")"},
    };
    for (const auto& row : rows) {
        ScreenshotRig rig;
        rig.pass(kFramed());
        rig.pass(kFramedTouching());
        const double when = rig.clock.wall_seconds() + 1.0 / 30;
        char stamp[64];
        const auto [end, ec] =
            std::to_chars(stamp, stamp + sizeof(stamp), when, std::chars_format::fixed);
        std::string name(stamp, end);
        if (name.find('.') == std::string::npos) name += ".0";
        row.block(rig.dir.path() / "shots", "Screenshot_" + name + ".png");
        rig.clear();
        rig.pass(kFramed());
        EXPECT_EQ(rig.messages(),
                  Lines{"Screenshot copied to the clipboard; it could not be saved to " +
                        (rig.dir.path() / "shots").string() + ": " + row.why})
            << row.name;
        EXPECT_EQ(rig.dispatcher.screenshot_gesture().state(), "IDLE") << row.name;
        EXPECT_FALSE(rig.desktop.clipboard().png.empty()) << row.name;
    }
}

}  // namespace
}  // namespace kelmtor
