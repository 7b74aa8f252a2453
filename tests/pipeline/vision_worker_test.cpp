// The vision worker pass by pass, with a fake clock, scripted cameras and
// scripted hand models, and once on the real finger-spelling footage.
#include "pipeline/vision_worker.h"

#include <gtest/gtest.h>

#include <functional>

#include <atomic>
#include <chrono>
#include <deque>
#include <thread>

#include "platform/recording_desktop.h"
#include "support/fake_clock.h"
#include "support/footage.h"
#include "support/temp_dir.h"

namespace kelmtor {
namespace {

using namespace test;

class Hardware30 : public HardwareInfo {
  public:
    std::optional<int> logical_processors() const override { return 12; }
    std::optional<std::uint64_t> physical_memory_bytes() const override { return 16ull << 30; }
};

// A camera that shows one picture, and can make each read take time. Like a
// video file, it may leave black what it was told nobody looks at.
struct StillCamera {
    cv::Mat picture;
    double read_takes = 0.0;
    FakeClock* clock = nullptr;
    bool black_beyond_the_part = false;
    cv::Rect part;                     // what the worker said it looks at
    std::function<void()> while_read;  // something that happens during a read
    CaptureFactory factory() {
        return [this](const CameraSource&, int, int) -> std::unique_ptr<CaptureDevice> {
            return std::make_unique<Device>(*this);
        };
    }
    struct Device : CaptureDevice {
        explicit Device(StillCamera& c) : cam(c) {}
        bool is_opened() const override { return true; }
        bool read(cv::Mat& frame) override {
            if (cam.clock && cam.read_takes > 0) cam.clock->advance(cam.read_takes);
            if (cam.while_read) cam.while_read();
            frame = cam.picture.clone();
            if (cam.black_beyond_the_part && !cam.part.empty()) {
                cv::Mat black(frame.size(), frame.type(), cv::Scalar::all(0));
                frame(cam.part).copyTo(black(cam.part));
                frame = black;
            }
            return true;
        }
        void look_only_at(const cv::Rect& region) override { cam.part = region; }
        void release() override {}
        StillCamera& cam;
    };
};

// Hand models that play a script: hands, no hands, or a failure, and record what they saw.
struct ModelScript {
    std::deque<std::string> steps;  // "hand", "none", "fail"; "none" once empty
    std::vector<cv::Mat> inputs;
    std::vector<SearchArea> searches;
    std::vector<int> built_complexities;
    FakeClock* clock = nullptr;  // when set, each run takes `run_takes` seconds
    double run_takes = 0.0;
};

class ScriptedModel : public HandModel {
  public:
    explicit ScriptedModel(ModelScript& s) : s_(s) {}
    HandResults process(const cv::Mat& rgb, const SearchArea& search) override {
        s_.inputs.push_back(rgb.clone());
        s_.searches.push_back(search);
        if (s_.clock) s_.clock->advance(s_.run_takes);
        const std::string step = s_.steps.empty() ? "none" : s_.steps.front();
        if (!s_.steps.empty()) s_.steps.pop_front();
        if (step == "fail") throw std::runtime_error("inference failed");
        HandResults r;
        if (step == "hand") {
            HandLandmarks h{};
            for (auto& p : h) p = {0.5f, 0.5f, 0.0f};
            r.multi_hand_landmarks.push_back(h);
            r.multi_handedness.push_back({Classification{0, 0.9f, "Left"}});
            r.multi_hand_world_landmarks.push_back(h);
        }
        return r;
    }

  private:
    ModelScript& s_;
};

struct Rig {
    explicit Rig(const std::string& target_fps = "30", const std::string& complexity = "1") {
        config.update_target_fps(0);  // make sure the file has a settings section
        write_setting("target_fps", target_fps);
        write_setting("model_complexity", complexity);
        camera_source.picture = cv::Mat(480, 640, CV_8UC3, cv::Scalar(60, 90, 120));
        camera_source.clock = &clock;
        settings.update([](VisionSettings& s) {
            s.crop_x = 0;
            s.crop_y = 60;
            s.crop_w = 640;
            s.crop_h = 360;
            s.disp_w = 640;
            s.disp_h = 360;
        });
    }
    void write_setting(const std::string& key, const std::string& value) {
        auto doc = IniDocument::parse(read_text(dir / "configfile.ini"));
        doc.set("settings", key, value);
        write_text(dir / "configfile.ini", doc.serialize());
        config.load_config();
    }
    VisionWorker& worker() {
        if (!worker_) {
            camera = std::make_unique<CameraManager>(CameraSource{}, 640, 480, ".",
                                                     camera_source.factory(), clock,
                                                     [](const std::string&) {});
            VisionWorker::Collaborators c{*camera,   settings, queue, config,
                                          validator, &desktop, &clock};
            c.log_message = [this](const std::string& m) { console.push_back(m); };
            c.update_console_header = [this] { ++header_refreshes; };
            c.log_error = [this](const std::string& m) { errors.push_back(m); };
            c.make_tracker = [this](int complexity) {
                script.built_complexities.push_back(complexity);
                return tracker(complexity);
            };
            c.app_start_time = clock.wall_seconds();
            worker_ = std::make_unique<VisionWorker>(std::move(c), tracker(1));
        }
        return *worker_;
    }
    std::shared_ptr<HandTracker> tracker(int complexity) {
        return std::make_shared<HandTracker>(complexity, 0.6f, 0.6f, [this](const HandsOptions&) {
            return std::make_unique<ScriptedModel>(script);
        });
    }
    VisionPacket pass() {
        worker().run_pass();
        auto packet = queue.try_take();
        EXPECT_TRUE(packet.has_value());
        return packet ? std::move(*packet) : VisionPacket{};
    }
    int count_starting(const std::vector<std::string>& lines, const std::string& prefix) {
        int n = 0;
        for (const auto& l : lines) n += l.rfind(prefix, 0) == 0;
        return n;
    }

    TempDir dir;
    FakeClock clock;
    Hardware30 hardware;
    ConfigManager config{dir.path(), hardware, [](const std::string&) {}};
    StillCamera camera_source;
    std::unique_ptr<CameraManager> camera;
    VisionSettingsStore settings;
    PacketSlot queue;
    RecordingDesktop desktop;
    PersonValidator* validator = nullptr;
    ModelScript script;
    std::vector<std::string> console, errors;
    int header_refreshes = 0;

  private:
    std::unique_ptr<VisionWorker> worker_;
};

TEST(CropRule, CameraFramesCutToTheScreensAspect) {
    EXPECT_EQ(centred_crop(640, 480, 1920, 1080), (CropRect{0, 60, 640, 360}));
    EXPECT_EQ(centred_crop(1280, 720, 1920, 1200), (CropRect{64, 0, 1152, 720}));
    EXPECT_EQ(centred_crop(1280, 720, 1366, 768), (CropRect{0, 0, 1280, 719}));
}

TEST(VisionWorker, CropsScalesMirrorsAndEqualises) {
    Rig r;
    cv::Mat picture(480, 640, CV_8UC3, cv::Scalar(0, 0, 0));
    picture.rowRange(0, 60).setTo(cv::Scalar(255, 255, 255));         // cut away
    picture(cv::Rect(0, 60, 100, 360)).setTo(cv::Scalar(200, 0, 0));  // left strip, blue in BGR
    r.camera_source.picture = picture;
    r.settings.update([](VisionSettings& s) {
        s.disp_w = 320;
        s.disp_h = 180;
    });
    const VisionPacket p = r.pass();
    ASSERT_EQ(p.image.size(), cv::Size(320, 180));
    ASSERT_EQ(p.raw_image.size(), cv::Size(320, 180));
    EXPECT_LT(p.image.at<cv::Vec3b>(2, 2)[0], 20) << "the white rows above the crop are gone";
    const cv::Vec3b right_edge = p.image.at<cv::Vec3b>(90, 315);
    EXPECT_GT(right_edge[2], 100) << "the blue strip is on the right after mirroring (RGB order)";
    EXPECT_LT(right_edge[0], 60);
}

// A video file converts only the crop the worker asks for; the pass crops
// exactly that part, even when the crop changes while the frame is read.
TEST(VisionWorker, APassCropsThePartItAskedTheCameraFor) {
    Rig r;
    r.camera_source.picture = cv::Mat(480, 640, CV_8UC3, cv::Scalar(90, 120, 150));
    r.camera_source.black_beyond_the_part = true;
    const auto black_pixels = [](const cv::Mat& rgb) {
        cv::Mat grey;
        cv::cvtColor(rgb, grey, cv::COLOR_RGB2GRAY);
        return cv::countNonZero(grey < 10);
    };
    VisionPacket p = r.pass();
    EXPECT_EQ(r.camera_source.part, cv::Rect(0, 60, 640, 360));
    EXPECT_EQ(black_pixels(p.raw_image), 0);

    bool changed = false;
    r.camera_source.while_read = [&] {
        if (changed) return;
        changed = true;  // a new window size, say, while the frame is on its way
        r.settings.update([](VisionSettings& s) {
            s.crop_y = 0;
            s.crop_h = 480;
        });
    };
    p = r.pass();
    EXPECT_EQ(black_pixels(p.raw_image), 0) << "no part that was never converted";
    p = r.pass();
    EXPECT_EQ(r.camera_source.part, cv::Rect(0, 0, 640, 480))
        << "the next pass asks for the new crop";
    EXPECT_EQ(black_pixels(p.raw_image), 0);
}

// Hands found in the whole camera frame land where a pass shows them: a spot
// of the camera picture and its place told in camera terms meet in the display
// frame; the mirror turns the hand's side over.
TEST(VisionWorker, CameraHandsLandWhereAPassShowsThem) {
    Rig r;
    cv::Mat picture(480, 640, CV_8UC3, cv::Scalar(0, 0, 0));
    cv::circle(picture, cv::Point(500, 100), 4, cv::Scalar(255, 255, 255), cv::FILLED);
    r.camera_source.picture = picture;
    r.settings.update([](VisionSettings& s) {
        s.disp_w = 320;
        s.disp_h = 180;
    });
    const VisionPacket p = r.pass();
    cv::Mat grey;
    cv::cvtColor(p.image, grey, cv::COLOR_RGB2GRAY);
    const cv::Moments m = cv::moments(grey > 128, true);
    ASSERT_GT(m.m00, 0);
    const double shown_x = (m.m10 / m.m00 + 0.5) / 320, shown_y = (m.m01 / m.m00 + 0.5) / 180;

    HandResults camera_hands;
    HandLandmarks spot{};
    for (auto& point : spot) point = {500.5f / 640, 100.5f / 480, 0.1f};
    camera_hands.multi_hand_landmarks.push_back(spot);
    camera_hands.multi_hand_world_landmarks.push_back(spot);
    camera_hands.multi_handedness.push_back({Classification{0, 0.9f, "Left"}});
    const cv::Rect crop = VisionWorker::crop_of(*r.settings.get(), picture.size());
    EXPECT_EQ(crop, cv::Rect(0, 60, 640, 360));
    const HandResults shown = VisionWorker::camera_to_display(camera_hands, picture.size(), crop);
    EXPECT_NEAR(shown.multi_hand_landmarks[0][8].x, shown_x, 1.0 / 320);
    EXPECT_NEAR(shown.multi_hand_landmarks[0][8].y, shown_y, 1.0 / 180);
    EXPECT_FLOAT_EQ(shown.multi_hand_landmarks[0][8].z, 0.1f);
    EXPECT_EQ(shown.multi_handedness[0][0].label, "Right");
    EXPECT_FLOAT_EQ(shown.multi_hand_world_landmarks[0][8].x, -500.5f / 640);
}

TEST(VisionWorker, StampsEachFrameAtTheCameraReadAndAfterEachStage) {
    Rig r;
    r.camera_source.read_takes = 0.040;  // the camera's own pace
    r.script.clock = &r.clock;
    r.script.run_takes = 0.007;  // the tracker's work
    r.worker();
    const double before = r.clock.monotonic_seconds();
    const VisionPacket p = r.pass();
    EXPECT_DOUBLE_EQ(p.times.captured, before + 0.040) << "the wait for the camera is not work";
    EXPECT_DOUBLE_EQ(p.times.prepared, p.times.captured);
    EXPECT_NEAR(p.times.tracked - p.times.prepared, 0.007, 1e-9);
    EXPECT_DOUBLE_EQ(p.times.queued, p.times.tracked);
    r.pass();
    EXPECT_EQ(r.worker().frames_read(), 2);
}

// A camera picture smaller than the display frame is equalised and handed
// over at its own size (a fraction of the work): the display frame drawn from
// it is the one that scaling first gives, to a grey level or two.
TEST(VisionWorker, EqualisingBeforeScalingUpGivesThePictureOfScalingFirst) {
    Rig r;
    cv::Mat camera;
    cv::cvtColor(load_rgb("images/tfjs_asl_frame110.jpg"), camera, cv::COLOR_RGB2BGR);
    r.camera_source.picture = camera;  // 620x1080
    const cv::Rect crop(0, 365, 620, 349);
    r.settings.update([&](VisionSettings& s) {
        s.crop_x = crop.x, s.crop_y = crop.y, s.crop_w = crop.width, s.crop_h = crop.height;
        s.disp_w = 1409, s.disp_h = 793;
        s.current_light_issues = {"Poor Contrast"};  // equalised only in poor light
    });
    const VisionPacket p = r.pass();

    cv::Mat scaled, yuv, luma, expected;
    cv::resize(camera(crop), scaled, cv::Size(1409, 793), 0, 0, cv::INTER_LINEAR);
    cv::cvtColor(scaled, yuv, cv::COLOR_BGR2YUV);
    cv::extractChannel(yuv, luma, 0);
    cv::createCLAHE(2.0, cv::Size(8, 8))->apply(luma, luma);
    cv::insertChannel(luma, yuv, 0);
    cv::cvtColor(yuv, expected, cv::COLOR_YUV2RGB);
    cv::flip(expected, expected, 1);

    // The packet's picture stands for the display frame; drawn whole, it is.
    const DisplayFrame frame(p.raw_image.size(), p.display);
    ASSERT_EQ(frame.display(), expected.size());
    const cv::Mat drawn = frame.region(p.raw_image, cv::Rect(cv::Point(), frame.display()));
    ASSERT_EQ(drawn.size(), expected.size());
    cv::Mat difference;
    cv::absdiff(drawn, expected, difference);
    EXPECT_LT(cv::mean(difference)[0], 1.5);
    EXPECT_LT(cv::countNonZero(difference.reshape(1) > 6), difference.total() * 3 / 100);  // 1 %
}

// (Within half a second of the last search.)
TEST(VisionWorker, InAStillSceneNewHandsAreLookedForNowhere) {
    Rig r;
    r.camera_source.picture = load_rgb("images/mps_hlvideo_frame100.jpg");
    r.settings.update([](VisionSettings& s) { s.crop_y = 0; });
    for (int i = 0; i < 6; ++i) EXPECT_TRUE(r.pass().results->empty());
    ASSERT_EQ(r.script.searches.size(), 6u);
    ASSERT_TRUE(r.script.searches.back().has_value());
    EXPECT_TRUE(r.script.searches.back()->empty());
}

// Without a hand, new hands are looked for in the whole picture as soon as
// anything in it moves (here only near its edge): what moves most is not
// always the hand. In a still picture the search is spared, but not for a
// second after a hand was lost, and never for more than half a second.
TEST(VisionWorker, WithoutAHandNewHandsAreLookedForWhereverAnythingMoved) {
    Rig r;
    cv::Mat still(480, 640, CV_8UC3, cv::Scalar(90, 90, 90));
    r.camera_source.picture = still;
    for (int i = 0; i < 4; ++i) r.pass();  // the detector cannot tell yet: everywhere
    EXPECT_FALSE(r.script.searches.back().has_value());
    // 30 passes a second: each pass is a thirtieth of a second after the last.
    r.pass();
    ASSERT_TRUE(r.script.searches.back().has_value());
    EXPECT_TRUE(r.script.searches.back()->empty()) << "nothing moved: nowhere";
    cv::Mat moved = still.clone();
    moved(cv::Rect(640 - 80, 200, 50, 80)).setTo(cv::Scalar(250, 250, 250));
    r.camera_source.picture = moved;
    r.pass();
    EXPECT_FALSE(r.script.searches.back().has_value()) << "something moved: everywhere";
    EXPECT_GT(r.script.inputs.back().at<cv::Vec3b>(180, 400)[0], 0) << "the whole picture is read";
    // Still again (the moved picture stays; the detector compares with the
    // fifth picture back): spared, until half a second has passed.
    for (std::size_t i = 1; i < MotionDetector::frame_delay; ++i) r.pass();
    int spared = 0;
    for (int i = 0; i < 30; ++i) {
        r.pass();
        const auto& search = r.script.searches.back();
        if (search && search->empty()) {
            ++spared;
        } else {
            break;
        }
    }
    EXPECT_GE(spared, 10);
    EXPECT_LE(spared, 16) << "searched again within half a second";
    // A hand, tracked, then lost: the still picture is searched for a second.
    r.script.steps = {"hand", "hand", "none"};
    r.pass();
    r.pass();
    EXPECT_FALSE(r.script.searches.back().has_value()) << "a hand is tracked: anywhere";
    r.pass();  // lost
    for (int i = 0; i < 25; ++i) {
        r.pass();
        EXPECT_FALSE(r.script.searches.back().has_value()) << "pass " << i << " after the loss";
    }
}

// The light analysis steers the picture: the luma is equalised while it
// reports poor light (and only then), the picture shown is sharpened while it
// says blurry; the hand model always reads the unsharpened picture, and the
// light analysis the camera's own brightness.
TEST(VisionWorker, EqualisesInPoorLightAndSharpensOnlyThePictureShown) {
    Rig r;
    cv::Mat camera;
    cv::cvtColor(load_rgb("images/mps_hlvideo_frame100.jpg"), camera, cv::COLOR_RGB2BGR);
    r.camera_source.picture = camera;
    r.settings.update([](VisionSettings& s) { s.crop_y = 0; });
    cv::Mat grey, mirrored_grey, rgb;
    cv::cvtColor(camera(cv::Rect(0, 0, 640, 360)), grey, cv::COLOR_BGR2GRAY);
    cv::flip(grey, mirrored_grey, 1);
    cv::cvtColor(camera(cv::Rect(0, 0, 640, 360)), rgb, cv::COLOR_BGR2RGB);
    cv::flip(rgb, rgb, 1);
    struct Case {
        std::vector<std::string> issues;
        bool equalised, sharpened;
    };
    for (const Case& c :
         {Case{{}, false, false}, Case{{"Blurry Image"}, false, true},
          Case{{"Too Dark"}, true, false}, Case{{"Poor Contrast", "Blurry Image"}, true, true},
          Case{{"Strong Backlight/Glare"}, true, false}, Case{{}, false, false}}) {
        r.settings.update([&](VisionSettings& s) { s.current_light_issues = c.issues; });
        const VisionPacket p = r.pass();
        const std::string which = c.issues.empty() ? "none" : c.issues.front();
        EXPECT_EQ(cv::norm(p.raw_image, rgb, cv::NORM_INF) > 0, c.equalised) << which;
        EXPECT_EQ(cv::norm(p.image, p.raw_image, cv::NORM_L1) > 0, c.sharpened) << which;
        EXPECT_EQ(cv::norm(p.camera_grey, mirrored_grey, cv::NORM_INF), 0) << which;
        EXPECT_EQ(cv::norm(r.script.inputs.back(), p.raw_image, cv::NORM_INF), 0)
            << which << ": the model reads the picture unsharpened";
    }
}

TEST(VisionWorker, FiveFailuresInARowAreReportedOnceAndRestartedAtMostEveryThreeSeconds) {
    Rig r;
    r.script.steps = {"fail", "fail", "fail", "fail", "fail"};
    for (int i = 0; i < 5; ++i) {
        const VisionPacket p = r.pass();
        EXPECT_FALSE(p.results.has_value());
        EXPECT_FALSE(p.image.empty());
        EXPECT_TRUE(r.worker().mediapipe_crashed());
    }
    EXPECT_EQ(r.count_starting(r.errors, "Hand tracking failed:\n"), 1);
    EXPECT_EQ(r.count_starting(r.console, "Hand tracking failed; starting it again..."), 1);
    EXPECT_EQ(r.count_starting(r.console, "Hand tracking started again."), 1);
    EXPECT_EQ(r.script.built_complexities, std::vector<int>{1});
    // A good frame, then failures again more than 3 s later: reported and restarted again.
    r.pass();
    EXPECT_FALSE(r.worker().mediapipe_crashed());
    r.clock.advance(3.1);
    r.script.steps = {"fail"};
    r.pass();
    EXPECT_EQ(r.count_starting(r.errors, "Hand tracking failed:\n"), 2);
    EXPECT_EQ(r.script.built_complexities.size(), 2u);
}

TEST(VisionWorker, SlowPassesLowerTheSavedTargetInStepsOfFive) {
    Rig r;
    r.camera_source.read_takes = 0.04;      // every pass takes 40 ms, over the 33 ms budget
    for (int i = 0; i < 93; ++i) r.pass();  // three windows of 31 passes
    EXPECT_EQ(r.config.values()->default_target_fps, 25);
    EXPECT_NE(read_text(r.dir / "configfile.ini").find("target_fps = 25"), std::string::npos);
    for (int i = 0; i < 92; ++i) r.pass();
    EXPECT_EQ(r.config.values()->default_target_fps, 25) << "two slow windows are not enough";
    r.camera_source.read_takes = 0.06;  // over the 40 ms of 25 a second
    for (int i = 0; i < 4 * 31; ++i) r.pass();
    EXPECT_EQ(r.config.values()->default_target_fps, 20);
    // Each step is told, with why, and where to set it back.
    EXPECT_EQ(r.count_starting(r.console,
                               "Frame rate lowered from 30 to 25 frames a second: frames took 40 "
                               "ms on average, over the 33 ms a frame may take. The settings show "
                               "the rate and set it back."),
              1);
    EXPECT_EQ(r.count_starting(r.console, "Frame rate lowered from 25 to 20 frames a second: "
                                          "frames took 60 ms on average, over the 40 ms"),
              1);
    EXPECT_EQ(r.count_starting(r.console, "Frame rate lowered"), 2);
}

TEST(VisionWorker, NoDowngradeBelowFifteen) {
    Rig r("15");
    r.camera_source.read_takes = 0.2;
    for (int i = 0; i < 200; ++i) r.pass();
    EXPECT_EQ(r.config.values()->default_target_fps, 15);
}

TEST(VisionWorker, UnusableTargetsMeanThirty) {
    for (const char* target : {"0", "-5", "fast"}) {
        Rig r(target);
        r.pass();
        ASSERT_FALSE(r.clock.sleeps().empty());
        EXPECT_NEAR(r.clock.sleeps().back(), 1.0 / 30, 1e-9) << target;
    }
}

TEST(VisionWorker, SleepModeAfterTwentySecondsWithoutAHandAndAwakeOnTheFirstHand) {
    Rig r;
    r.script.steps = {"hand"};
    r.pass();
    r.clock.advance(19.0);
    r.pass();
    EXPECT_FALSE(r.worker().sleep_mode());
    r.clock.advance(1.5);
    r.pass();
    EXPECT_TRUE(r.worker().sleep_mode());
    EXPECT_EQ(r.header_refreshes, 1);
    EXPECT_TRUE(r.desktop.awake());
    r.pass();
    EXPECT_NEAR(r.clock.sleeps().back(), 0.2, 1e-9) << "5 frames per second";
    // A hand comes into view: the scene moves.
    r.camera_source.picture = cv::Mat(480, 640, CV_8UC3, cv::Scalar(200, 160, 120));
    r.script.steps = {"hand"};
    r.pass();
    EXPECT_FALSE(r.worker().sleep_mode());
    EXPECT_EQ(r.header_refreshes, 2);
}

// Asleep, a scene in which nothing moved is prepared and searched again only
// every two seconds (a hand held still, or moving in a room too dim for its
// motion to show, is found all the same): the other packets carry the picture
// prepared last, without hands. The first change of the scene is prepared and
// searched as before.
TEST(VisionWorker, AsleepAStillSceneIsSearchedOnlyEveryTwoSeconds) {
    Rig r;
    r.pass();
    r.clock.advance(21.0);
    r.pass();
    ASSERT_TRUE(r.worker().sleep_mode());
    // The motion detector compares with the fifth frame back: asleep, it
    // looks at another grey picture, and the first few comparisons differ.
    for (std::size_t i = 0; i < MotionDetector::frame_delay; ++i) r.pass();
    VisionPacket last = r.pass();
    std::vector<int> searched_at;
    for (int i = 0; i < 30; ++i) {  // 5 passes a second: 6 s
        const std::size_t searches = r.script.inputs.size();
        const VisionPacket packet = r.pass();
        ASSERT_TRUE(packet.results.has_value());
        EXPECT_TRUE(packet.results->empty());
        if (r.script.inputs.size() > searches) {
            searched_at.push_back(i);
            EXPECT_FALSE(r.script.searches.back().has_value()) << "the whole picture";
        } else {
            EXPECT_EQ(packet.image.data, last.image.data) << "pass " << i;
            EXPECT_EQ(packet.raw_image.data, last.raw_image.data);
        }
        EXPECT_EQ(packet.display, last.display);
        last = packet;
    }
    ASSERT_EQ(searched_at.size(), 3u);
    EXPECT_EQ(searched_at[1] - searched_at[0], 10);
    EXPECT_EQ(searched_at[2] - searched_at[1], 10);
    const std::size_t searched = r.script.inputs.size();

    cv::Mat moved = r.camera_source.picture.clone();
    cv::rectangle(moved, cv::Rect(200, 150, 160, 160), cv::Scalar(230, 230, 230), cv::FILLED);
    r.camera_source.picture = moved;
    r.script.steps = {"hand"};
    const VisionPacket woken = r.pass();
    EXPECT_EQ(r.script.inputs.size(), searched + 1);
    EXPECT_FALSE(r.script.searches.back().has_value()) << "searched: the scene moved";
    EXPECT_NE(woken.image.data, last.image.data);
    EXPECT_FALSE(r.worker().sleep_mode());
}

// Counts the pictures the person check looks at.
class CountingPerson final : public PersonModel {
  public:
    explicit CountingPerson(std::atomic<int>& looks) : looks_(looks) {}
    bool person_in(const cv::Mat&) override {
        ++looks_;
        return true;
    }

  private:
    std::atomic<int>& looks_;
};

// Awake without a hand, the person check looks at a frame twice a second;
// asleep, only at a scene that moved since it last looked.
TEST(VisionWorker, AsleepThePersonCheckLooksOnlyAtAMovedScene) {
    Rig r;
    std::atomic<int> looks{0};
    PersonValidator validator([&] { return std::make_unique<CountingPerson>(looks); }, r.clock);
    while (!validator.is_available()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    r.validator = &validator;
    cv::Mat still(480, 640, CV_8UC3, cv::Scalar(90, 90, 90));
    r.camera_source.picture = still;
    // One pass, then the clock past the check's half second; the answer waited for.
    const auto pass = [&] {
        r.pass();
        r.clock.advance(0.6);
        while (validator.processing()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    };
    for (int i = 0; i < 8; ++i) pass();
    EXPECT_EQ(looks, 8) << "awake: every half second";
    r.clock.advance(20.0);
    pass();
    ASSERT_TRUE(r.worker().sleep_mode());
    looks = 0;
    for (int i = 0; i < 8; ++i) pass();
    EXPECT_LE(looks, 1) << "asleep in a still scene: the answer stands";
    cv::Mat moved = still.clone();
    moved(cv::Rect(200, 150, 120, 160)).setTo(cv::Scalar(250, 250, 250));
    r.camera_source.picture = moved;
    looks = 0;
    for (int i = 0; i < 8; ++i) pass();
    EXPECT_GE(looks, 1) << "something moved";
    // While the detector sees the change (it compares with a frame four
    // before), and once more when the scene stands still again; no more.
    EXPECT_LE(looks, static_cast<int>(MotionDetector::frame_delay)) << "then still again";
    r.worker().stop();
}

TEST(VisionWorker, TrackingOffSleepsAtOnceAndAHandWakesIt) {
    Rig r;
    r.settings.update([](VisionSettings& s) { s.track_flag = false; });
    r.pass();
    EXPECT_TRUE(r.worker().sleep_mode());
    r.script.steps = {"hand"};
    r.pass();
    EXPECT_FALSE(r.worker().sleep_mode());
}

TEST(VisionWorker, CoolingTimetableAlternatesTheComplexity) {
    Rig r;
    r.pass();
    r.clock.advance(601);
    r.pass();
    EXPECT_TRUE(r.worker().thermal_throttled());
    EXPECT_EQ(r.script.built_complexities, std::vector<int>{0});
    EXPECT_EQ(r.console.back(), "Thermal Throttling: Reducing model complexity to 0 to cool down.");
    r.clock.advance(299);
    r.pass();
    EXPECT_TRUE(r.worker().thermal_throttled());
    r.clock.advance(2);
    r.pass();
    EXPECT_FALSE(r.worker().thermal_throttled());
    EXPECT_EQ(r.script.built_complexities, (std::vector<int>{0, 1}));
    EXPECT_EQ(r.console.back(), "Thermal Throttling: Restoring model complexity to 1.");
}

TEST(VisionWorker, ConfiguredComplexityZeroNeverSwitches) {
    Rig r("30", "0");
    r.pass();
    r.clock.advance(5000);
    r.pass();
    EXPECT_FALSE(r.worker().thermal_throttled());
    EXPECT_TRUE(r.script.built_complexities.empty());
}

TEST(VisionWorker, StoppingEndsAReconnectionPause) {
    InterruptibleWaitClock clock;
    TempDir dir;
    Hardware30 hardware;
    ConfigManager config(dir.path(), hardware, [](const std::string&) {});
    struct DeadDevice : CaptureDevice {
        bool is_opened() const override { return true; }
        bool read(cv::Mat&) override { return false; }
        void release() override {}
    };
    CameraManager camera(
        {}, 640, 480, ".",
        [](const CameraSource&, int, int) { return std::make_unique<DeadDevice>(); }, clock,
        [](const std::string&) {});
    VisionSettingsStore settings;
    PacketSlot queue;
    VisionWorker::Collaborators c{camera, settings, queue, config, nullptr, nullptr, &clock};
    VisionWorker worker(std::move(c), nullptr);
    worker.start();
    while (!clock.waiting) std::this_thread::yield();  // 30 failed reads, then a pause
    worker.stop();
    EXPECT_TRUE(clock.interrupted);
}

// The real tracker on the finger-spelling footage, through the worker.
TEST(VisionWorker, TracksTheHandInTheFingerSpellingVideo) {
    FakeClock clock;
    TempDir dir;
    Hardware30 hardware;
    ConfigManager config(dir.path(), hardware, [](const std::string&) {});
    const std::string file = (testdata_dir() / "hands/video/tfjs_asl_hand.25fps.mp4").string();
    CameraManager camera({0, file}, 640, 480, ".", opencv_capture_factory(clock), clock,
                         [](const std::string&) {});
    ASSERT_TRUE(camera.is_working);
    VisionSettingsStore settings;
    settings.update([](VisionSettings& s) {
        s.crop_x = 0;
        s.crop_y = 0;
        s.crop_w = 620;
        s.crop_h = 1080;
        s.disp_w = 310;
        s.disp_h = 540;
    });
    PacketSlot queue;
    VisionWorker::Collaborators c{camera, settings, queue, config, nullptr, nullptr, &clock};
    c.log_error = [](const std::string&) {};
    VisionWorker worker(std::move(c), std::make_shared<HandTracker>(1));
    int found_at = -1, with_hand = 0, after = 0;
    for (int pass = 0; pass < 150; ++pass) {
        worker.run_pass();
        auto packet = queue.try_take();
        ASSERT_TRUE(packet.has_value());
        const bool hand = packet->results && packet->results->size() == 1;
        if (hand && found_at < 0) found_at = pass;
        if (found_at >= 0) {
            ++after;
            with_hand += hand;
        }
    }
    ASSERT_GE(found_at, 0);
    EXPECT_LT(found_at, 10);
    EXPECT_GE(with_hand, after * 95 / 100) << with_hand << " of " << after;
}

}  // namespace
}  // namespace kelmtor

namespace kelmtor {
namespace {

// A camera unplugged for a while: closed devices until it is plugged back.
TEST(VisionWorker, AnUnpluggedCameraComesBackWithTheCamerasPauses) {
    Rig r;
    struct Plug {
        bool plugged = false;
        int opens = 0;
    } plug;
    struct Device : CaptureDevice {
        Device(bool open, const cv::Mat& p) : open(open), picture(p) {}
        bool is_opened() const override { return open; }
        bool read(cv::Mat& frame) override {
            if (!open) return false;
            frame = picture.clone();
            return true;
        }
        void release() override { open = false; }
        bool open;
        cv::Mat picture;
    };
    const cv::Mat picture = r.camera_source.picture;
    r.camera = std::make_unique<CameraManager>(
        CameraSource{}, 640, 480, ".",
        [&](const CameraSource&, int, int) {
            ++plug.opens;
            return std::make_unique<Device>(plug.plugged, picture);
        },
        r.clock, [](const std::string&) {});
    VisionWorker::Collaborators c{*r.camera, r.settings, r.queue, r.config,
                                  nullptr,   nullptr,    &r.clock};
    VisionWorker worker(std::move(c), r.tracker(1));
    // 30 s unplugged: passes of 0.1 s and the camera's reconnection pauses.
    const double start = r.clock.wall_seconds();
    while (r.clock.wall_seconds() - start < 30) worker.run_pass();
    EXPECT_FALSE(r.queue.full());
    EXPECT_GT(plug.opens, 2) << "reconnection attempts while unplugged";
    const auto waited = r.clock.sleeps();
    EXPECT_NE(std::find(waited.begin(), waited.end(), 1.5), waited.end()) << "growing pauses";
    plug.plugged = true;
    for (int i = 0; i < 400 && !r.queue.full(); ++i) worker.run_pass();
    EXPECT_TRUE(r.queue.full()) << "frames again once plugged back";
}

// With the motion-mask view on, the raw picture stays the camera's: the
// light analysis rates the camera picture, not the mask.
TEST(VisionWorker, TheMaskViewLeavesTheRawPictureAlone) {
    Rig r;
    r.settings.update([](VisionSettings& s) { s.show_raw_camera = true; });
    // Different pictures in turn: there is motion, so there is a mask.
    const cv::Mat pictures[] = {load_rgb("images/mps_hlvideo_frame010.jpg"),
                                load_rgb("images/mps_hlvideo_frame100.jpg"),
                                load_rgb("images/mps_hlvideo_frame180.jpg")};
    VisionPacket p;
    for (int i = 0; i < 7; ++i) {
        r.camera_source.picture = pictures[i % 3];
        p = r.pass();
    }
    ASSERT_GT(cv::countNonZero(p.image.reshape(1)), 0) << "the mask shows the motion";
    EXPECT_GT(cv::norm(p.raw_image, p.image, cv::NORM_L1), 0.0) << "the raw picture is no mask";
    EXPECT_NE(p.image.data, p.raw_image.data);
}

// A tracker rebuild of the cooling timetable that fails with anything leaves
// the tracker and the state as they were, with a message.
TEST(VisionWorker, AFailedRebuildLeavesTheStateAsItWas) {
    Rig r;
    r.pass();
    const auto before = r.worker().hand_tracker();
    struct NotAnException {};
    auto& script = r.script;
    (void)script;
    // The next tracker cannot be built.
    r.clock.advance(601);
    {
        VisionWorker::Collaborators c{*r.camera, r.settings, r.queue, r.config,
                                      nullptr,   nullptr,    &r.clock};
        c.log_message = [&](const std::string& m) { r.console.push_back(m); };
        c.make_tracker = [](int) -> std::shared_ptr<HandTracker> { throw NotAnException{}; };
        c.app_start_time = r.clock.wall_seconds() - 601;
        VisionWorker worker(std::move(c), before);
        worker.run_pass();
        EXPECT_FALSE(worker.thermal_throttled());
        EXPECT_EQ(worker.hand_tracker(), before);
        EXPECT_EQ(r.console.back().rfind("Thermal Throttling failed: ", 0), 0u) << r.console.back();
        // Tried again after the next period, not on every pass.
        const auto messages = r.console.size();
        worker.run_pass();
        EXPECT_EQ(r.console.size(), messages);
    }
}

}  // namespace
}  // namespace kelmtor
