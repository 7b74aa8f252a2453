#pragma once

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <opencv2/imgproc.hpp>
#include <optional>
#include <thread>
#include <vector>

#include "core/clock.h"
#include "core/config_manager.h"
#include "pipeline/display_frame.h"
#include "pipeline/vision_packet.h"
#include "pipeline/vision_settings.h"
#include "platform/session_services.h"
#include "vision/camera/camera_manager.h"
#include "vision/scene/motion_detector.h"
#include "vision/scene/person_validator.h"
#include "vision/tracking/hand_tracker.h"

namespace kelmtor {

// The background thread that turns camera frames into hand landmarks: crop to
// the screen's aspect, equalise the luma, mirror, sharpen when the light
// analysis says blurry, look for new hands only where something moves while no
// hand is tracked, track, and hand over one packet per frame. It works at the
// camera's resolution (or the display frame's, when that is smaller): the
// display frame is that picture scaled, and only the part of it that is drawn
// is ever scaled (DisplayFrame). Around that it keeps the frame rate (lowering
// the saved target when the machine cannot keep up), sleeps at 5 frames per
// second when no hand has been seen for 20 s, restarts the tracker after a
// failure and alternates the model complexity to spare the machine's heat.
class VisionWorker {
  public:
    using TrackerFactory = std::function<std::shared_ptr<HandTracker>(int model_complexity)>;

    struct Collaborators {
        CameraManager& camera;
        VisionSettingsStore& settings;
        PacketSlot& vision_queue;
        ConfigManager& config;
        PersonValidator* person_validator = nullptr;
        SessionServices* session = nullptr;  // keep-awake requests
        // The worker's time: waiting, pacing, sleep mode, the cooling timetable
        // (the system's clocks when null). A pointer, so that a caller's
        // assignment sets it rather than copying into the clock it names.
        Clock* clock = nullptr;
        // Stamps the frames' way through the stages (`clock` when null): a
        // replay on simulated time still measures real stage times.
        Clock* stamp_clock = nullptr;
        // Console messages and the header refresh, posted to the user-interface thread.
        std::function<void(const std::string&)> log_message = {};
        std::function<void()> update_console_header = {};
        // Called (on the worker's thread) after each packet is handed over, so
        // that the user-interface thread can take it at once.
        std::function<void()> packet_ready = {};
        // Error-log records (the error log by default).
        std::function<void(const std::string&)> log_error = {};
        TrackerFactory make_tracker = {};
        double app_start_time = 0.0;
    };

    VisionWorker(Collaborators collaborators, std::shared_ptr<HandTracker> tracker);
    ~VisionWorker();
    VisionWorker(const VisionWorker&) = delete;
    VisionWorker& operator=(const VisionWorker&) = delete;

    void start();
    // Ends the loop after the pass in progress and waits for it.
    void stop();
    // The thread body: passes until `stop`.
    void vision_loop();
    // One pass of the loop (tests call it directly).
    void run_pass();

    std::shared_ptr<HandTracker> hand_tracker() const { return tracker_.load(); }
    // Replaces the tracker (the user-interface thread changes the two-hand mode through it).
    void set_hand_tracker(std::shared_ptr<HandTracker> tracker) {
        tracker_.store(std::move(tracker));
    }
    bool sleep_mode() const { return sleep_mode_.load(); }
    bool mediapipe_crashed() const { return mediapipe_crashed_.load(); }
    bool thermal_throttled() const { return thermal_throttled_; }
    int slow_frames_count() const { return slow_frames_count_; }
    // Frames read from the camera so far (any thread may ask).
    long frames_read() const { return frames_read_.load(std::memory_order_relaxed); }

    // The part of a camera frame of this size that a pass cuts out: the
    // settings' crop, inside the frame.
    static cv::Rect crop_of(const VisionSettings& s, cv::Size frame);
    // Hands found in a whole camera frame, as a pass's tracker would give them:
    // normalised to the display frame cut out by `crop` and mirrored, so that
    // each hand's side turns over with the picture.
    static HandResults camera_to_display(HandResults hands, cv::Size frame, cv::Rect crop);

  private:
    void process_frame(const cv::Mat& frame, const VisionSettings& s, double pass_start,
                       double captured);
    // The cut camera picture that stands for the display frame: luma
    // equalised, mirrored, RGB, into `rgb` (a new picture); scaled down to
    // `display` when that is smaller, never up.
    // Without `equalise`, only cut, scaled and mirrored (the grey for the
    // motion detector likewise). `grey`: the camera's own luma, mirrored (a
    // new picture).
    void prepare(const cv::Mat& crop, cv::Size display, bool equalise, cv::Mat& rgb, cv::Mat& grey);
    // The prepared picture's grey, small, for the motion detector (into
    // `motion_grey_`), with the detector built for its scale.
    DisplayFrame motion_picture(cv::Size display);
    // The motion in a small grey of the cut camera picture (asleep, before
    // anything else is done to it), and the small picture's display frame.
    std::pair<MotionDetector::Result, DisplayFrame> motion_of_camera(const cv::Mat& crop,
                                                                     cv::Size display);
    // The detector for motion pictures of `size`, built anew for another scale.
    DisplayFrame motion_detector_for(cv::Size size, cv::Size display);
    // The rest of a pass once the hands are known: the person check, the
    // timetables, the hand-over and the pause.
    void hand_over(VisionPacket packet, const VisionSettings& s, const cv::Mat& picture, bool moved,
                   double pass_start);
    // Whether a still picture is searched for new hands all the same: for a
    // second after the last hand was seen (a hand lost where it stays, its
    // tracking cut by a blur or a turn), and half a second (two seconds
    // asleep) after the last search (a hand held still, or one in a
    // room too dim for its motion to show).
    bool search_due(double now) const;
    static constexpr double kSearchAfterHand = 1.0;
    static constexpr double kSearchEvery = 0.5;
    static constexpr double kSearchEveryAsleep = 2.0;
    void handle_tracker_failure();
    void cooling_timetable();
    void update_sleep_mode(bool has_hands);
    void set_sleep_mode(bool on);
    void pace(double pass_start);
    int configured_complexity() const;
    int target_fps() const;
    std::shared_ptr<HandTracker> build_tracker(int complexity);
    void console(const std::string& text);
    void error(const std::string& text);

    Collaborators c_;
    Clock& clock_;
    Clock& stamps_;
    std::atomic<std::shared_ptr<HandTracker>> tracker_;
    std::atomic<long> frames_read_{0};
    std::atomic<bool> vision_running_{false};
    std::thread thread_;

    std::optional<MotionDetector> motion_detector_;  // for the scale of `motion_grey_`
    cv::Ptr<cv::CLAHE> clahe_;
    cv::Mat scaled_;  // reused between passes
    cv::Mat yuv_;
    cv::Mat luma_;
    cv::Mat small_luma_;
    cv::Mat motion_grey_;
    cv::Mat sharpen_kernel_;
    cv::Mat small_colour_;
    // The last picture of the scene (not the mask view), for passes asleep
    // in which nothing moved.
    cv::Mat still_raw_image_;
    cv::Mat still_image_;
    cv::Mat still_camera_grey_;
    cv::Size still_display_;
    bool moved_since_validation_ = true;  // the person validator's answer may be old
    // Monotonic times of the last pass that found a hand and of the last
    // search for new ones.
    double last_hand_time_ = -1e9;
    double last_search_time_ = -1e9;
    std::vector<double> performance_history_;
    int slow_frames_count_ = 0;
    double last_activity_time_;
    std::atomic<bool> sleep_mode_{false};
    std::atomic<bool> mediapipe_crashed_{false};
    bool crash_logged_ = false;
    double last_restart_time_ = 0.0;
    std::optional<double> last_complexity_switch_time_;
    bool thermal_throttled_ = false;
    double last_vision_error_time_ = 0.0;
};

}  // namespace kelmtor
