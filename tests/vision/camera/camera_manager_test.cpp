/*
 * Runs CameraManager against scripted capture devices first and then against real video and
 * picture files opened through opencv_capture_factory. In the scripted tests a factory gives the
 * manager its devices, and the test changes the script between reads to make the camera fail or
 * come back. Time mostly comes from a fake clock, so reconnection pauses and frame times can be
 * compared as exact numbers. Two tests use a second thread, because a channel change has to work
 * while another thread is reconnecting or reading. In the footage tests the shade or the pixels of
 * a frame tell which frame was delivered.
 */
#include "vision/camera/camera_manager.h"
#include "vision/camera/footage_reader.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>

#include "support/fake_clock.h"
#include "support/temp_dir.h"

#include <opencv2/imgcodecs.hpp>

namespace kelmtor {
namespace {

// A scripted webcam: opens when `openable`, delivers frames while `frames` lasts.
struct FakeCamera {
    // Copied into a device when it is made, so a change here affects the next opening and not a
    // device already handed out.
    bool openable = true;
    // One budget shared by the devices of this camera: reopening does not refill it, the test has
    // to.
    int good_frames = 1000000;
    std::vector<int> opened_channels;
    std::vector<std::string> log;

    // The returned function keeps a pointer to this object, so the FakeCamera must outlive the
    // manager that uses it. That is why the tests declare it first.
    CaptureFactory factory() {
        return [this](const CameraSource& source, int, int) -> std::unique_ptr<CaptureDevice> {
            // Noted before the device is made, so an opening that yields a closed device is listed
            // too.
            opened_channels.push_back(source.index);
            return std::make_unique<Device>(*this, openable);
        };
    }

    struct Device : CaptureDevice {
        Device(FakeCamera& cam, bool open) : cam(cam), open(open) {}
        bool is_opened() const override { return open; }
        // A failed read leaves `frame` untouched and costs nothing from the budget. A good one is
        // 640x480 whatever size the manager asked for.
        bool read(cv::Mat& frame) override {
            if (!open || cam.good_frames <= 0) return false;
            --cam.good_frames;
            frame = cv::Mat(480, 640, CV_8UC3, cv::Scalar(1, 2, 3));
            return true;
        }
        // Nothing sets `open` back to true, so a released device stays closed and the factory has
        // to make a new one.
        void release() override { open = false; }
        FakeCamera& cam;
        bool open;
    };
};

TEST(CameraManager, FirstFrameSetsTheSizeAndWorkingFlag) {
    FakeCamera cam;
    test::FakeClock clock;
    // Asks for 1280x720 while the device delivers 640x480, so the checks below show that the size
    // comes from the frame and not from the request.
    CameraManager camera({2, {}}, 1280, 720, ".", cam.factory(), clock, [](const std::string&) {});
    EXPECT_TRUE(camera.is_working);
    EXPECT_EQ(camera.width(), 640);
    EXPECT_EQ(camera.height(), 480);
    FakeCamera dead;
    dead.openable = false;
    // The factory still returns a device object here, but a closed one: the manager has to ask
    // is_opened() and not just test the pointer.
    CameraManager none({0, {}}, 640, 480, ".", dead.factory(), clock, [](const std::string&) {});
    EXPECT_FALSE(none.is_working);
    EXPECT_FALSE(none.is_opened());
}

TEST(CameraManager, TheThirtiethFailedReadReconnectsWithGrowingPauses) {
    FakeCamera cam;
    cam.good_frames = 1;  // the first frame at construction, then nothing
    test::FakeClock clock;
    std::vector<std::string> log;
    CameraManager camera({0, {}}, 640, 480, ".", cam.factory(), clock,
                         [&](const std::string& line) { log.push_back(line); });
    cam.openable = false;  // the device stays closed when reopened
    // One short of the limit of 30, so no pause may have happened yet.
    for (int i = 0; i < 29; ++i) EXPECT_FALSE(camera.read_frame().first);
    EXPECT_EQ(camera.failed_reads(), 29);
    EXPECT_TRUE(clock.sleeps().empty()) << "the 29th failure only counts";
    camera.read_frame();                              // the 30th: reconnect with 1.5 s
    for (int i = 0; i < 6; ++i) camera.read_frame();  // closed: each read reconnects at once
    // Each pause is 1.5 times the one before, up to 10 s: 1.5 * 1.5 = 2.25, and so on to 7.59375.
    // The next would be 11.390625 and is cut to 10. One entry comes from the 30th failure and six
    // from the loop.
    const std::vector<double> expected{1.5, 2.25, 3.375, 5.0625, 7.59375, 10.0, 10.0};
    // Fatal on a mismatch, because the loop below indexes both lists by the expected length.
    ASSERT_EQ(clock.sleeps().size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i)
        EXPECT_DOUBLE_EQ(clock.sleeps()[i], expected[i]);
    // One line per reconnection attempt; the 29 failures before them log nothing.
    EXPECT_EQ(log.size(), 7u);
    EXPECT_EQ(log[0], "APP: Camera disconnected or sleeping, attempting reconnection...");
    // The device comes back: a good frame clears both counters.
    cam.openable = true;
    // The only frame of the first budget went at construction, so without a refill the reopened
    // device would fail its reads.
    cam.good_frames = 5;
    camera.read_frame();  // reconnects (opened: counters cleared)
    EXPECT_EQ(camera.failed_reads(), 0);
    EXPECT_EQ(camera.reconnect_attempts(), 0);
    EXPECT_TRUE(camera.read_frame().first);
}

// There are 20 + 29 = 49 failed reads in all, well over 30, yet no pause: the limit counts
// failures in a row, and the good frame between the two runs starts the count again.
TEST(CameraManager, AGoodFrameBetweenFailuresClearsTheCount) {
    FakeCamera cam;
    test::FakeClock clock;
    CameraManager camera({0, {}}, 640, 480, ".", cam.factory(), clock, [](const std::string&) {});
    cam.good_frames = 0;
    for (int i = 0; i < 20; ++i) camera.read_frame();
    cam.good_frames = 1;
    EXPECT_TRUE(camera.read_frame().first);
    EXPECT_EQ(camera.failed_reads(), 0);
    cam.good_frames = 0;
    for (int i = 0; i < 29; ++i) camera.read_frame();
    EXPECT_TRUE(clock.sleeps().empty());
}

TEST(CameraManager, AChannelChangeEndsAReconnectionPause) {
    FakeCamera cam;
    test::InterruptibleWaitClock clock;
    CameraManager camera({0, {}}, 640, 480, ".", cam.factory(), clock, [](const std::string&) {});
    cam.openable = false;
    // Calls reconnect() directly, which spares the 30 failed reads. The thread then sits in the
    // clock's wait until the channel change wakes it.
    std::thread worker([&] { camera.reconnect(); });
    while (!clock.waiting) std::this_thread::yield();
    // Must come before change_channel(): the device for channel 3 copies the flag when it is made
    // and would otherwise be closed.
    cam.openable = true;
    camera.change_channel(3);
    // The lists and flags below are read after the join, when the worker can no longer change
    // them.
    worker.join();
    EXPECT_TRUE(clock.interrupted);
    EXPECT_DOUBLE_EQ(clock.asked.load(), 1.5);
    // The 0 is the opening at construction. A second 0 would mean that the woken worker had gone
    // on to reopen the channel it was waiting for.
    EXPECT_EQ(cam.opened_channels, (std::vector<int>{0, 3}))
        << "the old channel is not reopened after the change";
    EXPECT_EQ(camera.channel(), 3);
    EXPECT_TRUE(camera.is_opened());
}

// Opening a webcam takes its time. While the new channel opens, the worker
// goes on reading the old one (the device lock is not held across the open),
// and the new device replaces the old in one step: no read ever meets a
// released device.
TEST(CameraManager, TheWorkerKeepsReadingWhileANewChannelOpens) {
    struct Device : CaptureDevice {
        explicit Device(int channel) : channel(channel) {}
        bool is_opened() const override { return open; }
        bool read(cv::Mat& frame) override {
            if (!open) return false;
            // Gives a read a duration, as with a real webcam. At 2 ms each, the 100 ms window
            // below has room for some 50 reads, so asking for more than 5 leaves a wide margin on
            // a slow machine.
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
            // The channel number fills the picture, so the worker can tell from a pixel which
            // device a frame came from.
            frame = cv::Mat(4, 4, CV_8UC3, cv::Scalar::all(channel));
            return true;
        }
        void release() override { open = false; }
        int channel;
        // Atomic because the thread that changes the channel may release the device while the
        // worker is reading from it.
        std::atomic<bool> open{true};
    };
    std::mutex mutex;
    std::condition_variable changed;
    bool opening = false;
    bool may_open = false;
    const CaptureFactory factory = [&](const CameraSource& source, int,
                                       int) -> std::unique_ptr<CaptureDevice> {
        // Only channel 5 blocks. Channel 0 is opened by the constructor on the test's own thread,
        // which would otherwise wait here for itself.
        if (source.index == 5) {
            std::unique_lock lock(mutex);
            opening = true;
            changed.notify_all();
            changed.wait(lock, [&] { return may_open; });
        }
        return std::make_unique<Device>(source.index);
    };
    test::FakeClock clock;
    CameraManager camera({0, {}}, 640, 480, ".", factory, clock, [](const std::string&) {});

    std::atomic<bool> running{true};
    // Indexed by channel number, 0 to 5; only 0 and 5 are used.
    std::atomic<int> reads_of[6] = {};
    std::atomic<int> failed{0};
    std::thread worker([&] {
        while (running) {
            const auto [ok, frame] = camera.read_frame();
            if (ok) {
                ++reads_of[frame.at<cv::Vec3b>(0, 0)[0]];
            } else {
                ++failed;
            }
        }
    });
    std::thread ui([&] { camera.change_channel(5); });
    {
        std::unique_lock lock(mutex);
        // Counting starts once the factory is inside the slow opening; reads made before that
        // would prove nothing about the lock.
        changed.wait(lock, [&] { return opening; });
    }
    const int before = reads_of[0];
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    EXPECT_GT(reads_of[0] - before, 5) << "the worker reads on while the new device opens";
    {
        std::lock_guard lock(mutex);
        // Set under the mutex, so the waiting factory cannot miss the change between testing the
        // flag and going to sleep.
        may_open = true;
    }
    changed.notify_all();
    ui.join();
    // Taken after change_channel() has returned, so any further count for 5 is a read made with
    // the new device in place.
    const int after = reads_of[5];
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    running = false;
    worker.join();
    EXPECT_GT(reads_of[5], after) << "then from the new device";
    EXPECT_EQ(failed, 0) << "no read met a released device";
    EXPECT_EQ(camera.channel(), 5);
}

TEST(CameraManager, ChannelText) {
    // Text that is no number, empty text and a negative number all give channel 0.
    EXPECT_EQ(CameraManager::parse_channel("2"), 2);
    EXPECT_EQ(CameraManager::parse_channel("cam"), 0);
    EXPECT_EQ(CameraManager::parse_channel(""), 0);
    EXPECT_EQ(CameraManager::parse_channel("-1"), 0);
}

// Footage keeps to the clock as a camera does: whoever reads it late gets
// the frame of the moment, not the next one in the file.
TEST(CameraManager, FootageFramesFollowTheClockNotTheReads) {
    test::FakeClock clock;
    test::TempDir dir;
    for (int i = 0; i < 40; ++i) {  // 40 frames at 30 a second, each showing its number
        char name[32];
        std::snprintf(name, sizeof name, "f_%03d.png", i);
        // The highest shade is 5 * 39 = 195, which fits in 8 bits, and PNG loses nothing, so
        // dividing a pixel by 5 gives the frame number back exactly.
        cv::imwrite((dir / name).string(), cv::Mat(8, 8, CV_8UC3, cv::Scalar::all(5 * i)));
    }
    CameraManager camera({0, (dir / "f_%03d.png").string()}, 640, 480, ".",
                         opencv_capture_factory(clock), clock, [](const std::string&) {});
    ASSERT_TRUE(camera.is_working);  // frame 0, at time 0
    // Moves the clock on by `after` seconds, reads, and returns the number of the frame delivered,
    // or -1 if the read failed.
    const auto next = [&](double after) {
        clock.advance(after);
        auto [ok, frame] = camera.read_frame();
        EXPECT_TRUE(ok);
        return ok ? frame.at<cv::Vec3b>(0, 0)[0] / 5 : -1;
    };
    const double frame = 1.0 / 30.0;
    EXPECT_EQ(next(0.1), 3) << "0.1 s later: frames 1 and 2 are gone";
    const double before = clock.monotonic_seconds();
    EXPECT_EQ(next(0.0), 4) << "an early read waits for the next frame";
    // The wait is on the fake clock: it moves from 3/30 s to 4/30 s, when frame 4 is due.
    EXPECT_NEAR(clock.monotonic_seconds() - before, frame, 1e-6);
    std::vector<int> slow;
    for (int i = 0; i < 4; ++i) slow.push_back(next(2 * frame));
    EXPECT_EQ(slow, (std::vector<int>{6, 8, 10, 12}))
        << "a reader at half the rate gets every other";
    // Frame 12 plus 30 frames is 42, and 42 - 40 = 2 in the second pass through the sequence.
    EXPECT_EQ(next(1.0), 2) << "a second later, frame 42: the footage went on from its start";
    EXPECT_EQ(next(0.0), 3);
}

TEST(CameraManager, AVideoFilePlaysAtItsOwnRateAndLoops) {
    test::FakeClock clock;
    const std::string file =
        std::string(KELMTOR_TESTDATA_DIR) + "/hands/video/tfjs_asl_hand.25fps.mp4";
    CameraManager camera({0, file}, 640, 480, ".", opencv_capture_factory(clock), clock,
                         [](const std::string&) {});
    ASSERT_TRUE(camera.is_working);
    EXPECT_EQ(camera.width(), 620);
    EXPECT_EQ(camera.height(), 1080);
    const double start = clock.monotonic_seconds();
    int frames = 0;
    // Nothing advances the clock here; the reads do it themselves by waiting for the next frame.
    // The 400 reads pass the end of the 325 frames and go 75 into the second round.
    for (; frames < 400; ++frames) {
        if (!camera.read_frame().first) break;
    }
    EXPECT_EQ(frames, 400) << "325 frames, then from the start again";
    // 400 frames at 25 a second take 16 s; the tolerance of 0.1 s is two and a half frames.
    EXPECT_NEAR(clock.monotonic_seconds() - start, 400 / 25.0, 0.1);
}

#ifndef _WIN32
// The worker says which part of the frame it looks at: a video file converts
// that part as it would convert the whole frame and leaves the rest black.
TEST(CameraManager, AVideoFileConvertsOnlyThePartLookedAt) {
    test::FakeClock clock;
    const std::string file =
        std::string(KELMTOR_TESTDATA_DIR) + "/hands/video/mps_open_palm_640x360.mp4";
    FootageReader whole({file});
    CameraManager camera({0, file}, 640, 480, ".", opencv_capture_factory(clock), clock,
                         [](const std::string&) {});
    ASSERT_TRUE(camera.is_working);  // the opening read took frame 0, whole
    cv::Mat expected;
    // Skips frame 0 in the reference reader too, so that both readers stand at frame 1 when the
    // loop begins.
    ASSERT_TRUE(whole.next(expected));
    // The odd left and top edges keep the part off an even pixel grid.
    const cv::Rect part(101, 51, 300, 151);
    // Up to four extra pixels on each side may be converted as well; beyond this margin the
    // picture has to be black.
    const cv::Rect around(part.x - 4, part.y - 4, part.width + 8, part.height + 8);
    for (int i = 1; i <= 3; ++i) {
        clock.advance(1.0 / 25.0);
        ASSERT_TRUE(whole.next(expected));
        auto [ok, frame] = camera.read_frame(part);
        ASSERT_TRUE(ok);
        ASSERT_EQ(frame.size(), cv::Size(640, 360));
        cv::Mat diff;
        // The difference has three channels and countNonZero takes one, hence the reshape(1).
        cv::absdiff(frame(part), expected(part), diff);
        EXPECT_EQ(cv::countNonZero(diff.reshape(1)), 0) << "frame " << i;
        cv::Mat beyond = frame.clone();
        beyond(around).setTo(cv::Scalar::all(0));
        EXPECT_EQ(cv::countNonZero(beyond.reshape(1)), 0) << "frame " << i;
    }
}
#endif

// A still picture plays as a still camera; a numbered picture sequence plays
// in order and starts again at its end.
TEST(CameraManager, PicturesAndNumberedSequencesAsTheCamera) {
    test::FakeClock clock;
    test::TempDir dir;
    const std::string picture =
        std::string(KELMTOR_TESTDATA_DIR) + "/hands/images/mps_thumb_up.jpg";
    CameraManager still({0, picture}, 640, 480, ".", opencv_capture_factory(clock), clock,
                        [](const std::string&) {});
    ASSERT_TRUE(still.is_working);
    EXPECT_EQ(still.width(), 640);
    EXPECT_EQ(still.height(), 521);
    // More than the 30 failed reads that start a reconnection, so a picture that ended after its
    // single frame would show up here.
    for (int i = 0; i < 40; ++i)
        ASSERT_TRUE(still.read_frame().first) << "not a camera that keeps disconnecting";

    for (int i = 0; i < 3; ++i) {
        cv::Mat frame(48, 64, CV_8UC3, cv::Scalar::all(10 + 100 * i));
        char name[32];
        std::snprintf(name, sizeof name, "f_%03d.png", i);
        cv::imwrite((dir / name).string(), frame);
    }
    CameraManager sequence({0, (dir / "f_%03d.png").string()}, 640, 480, ".",
                           opencv_capture_factory(clock), clock, [](const std::string&) {});
    ASSERT_TRUE(sequence.is_working);
    std::vector<int> shades;
    for (int i = 0; i < 5; ++i) {
        auto [ok, frame] = sequence.read_frame();
        ASSERT_TRUE(ok);
        shades.push_back(frame.at<cv::Vec3b>(0, 0)[0]);
    }
    // The shades are 10, 110 and 210. The opening read took 10, so the reads begin at 110 and wrap
    // to 10 after 210.
    EXPECT_EQ(shades, (std::vector<int>{110, 210, 10, 110, 210})) << "the opening read the first";
}

}  // namespace
}  // namespace kelmtor
