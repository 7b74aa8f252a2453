#include "pipeline/vision_worker.h"

#include <cmath>
#include <cstdlib>
#include <numeric>
#include <opencv2/imgproc.hpp>

#include "core/app_logger.h"
#include "core/thread_name.h"
#include "pipeline/display_frame.h"

namespace kelmtor {
VisionWorker::VisionWorker(Collaborators collaborators, std::shared_ptr<HandTracker> tracker)
    : c_(std::move(collaborators)),
      clock_(c_.clock ? *c_.clock : system_clock()),
      stamps_(c_.stamp_clock ? *c_.stamp_clock : clock_),
      tracker_(std::move(tracker)) {
    if (!c_.make_tracker)
        c_.make_tracker = [](int complexity) { return std::make_shared<HandTracker>(complexity); };
    if (!c_.log_error) c_.log_error = [](const std::string& text) { kelmtor::log_error(text); };
    last_activity_time_ = clock_.wall_seconds();
}

VisionWorker::~VisionWorker() {
    stop();
}

void VisionWorker::start() {
    if (thread_.joinable()) return;
    vision_running_ = true;
    thread_ = std::thread([this] {
        name_this_thread("vision-worker");
        vision_loop();
    });
}

void VisionWorker::vision_loop() {
    while (vision_running_) run_pass();
}

void VisionWorker::stop() {
    vision_running_ = false;
    if (thread_.joinable()) c_.camera.stop_waiting();
    if (thread_.joinable()) thread_.join();
}

void VisionWorker::console(const std::string& text) {
    try {
        if (c_.log_message) c_.log_message(text);
    } catch (...) {
    }
}

void VisionWorker::error(const std::string& text) {
    try {
        c_.log_error(text);
    } catch (...) {
    }
}

int VisionWorker::configured_complexity() const {
    return c_.config.values()->default_model_complexity;
}

int VisionWorker::target_fps() const {
    if (sleep_mode_) return 5;
    const int fps = c_.config.values()->default_target_fps;
    return fps > 0 ? fps : 30;
}

std::shared_ptr<HandTracker> VisionWorker::build_tracker(int complexity) {
    auto tracker = c_.make_tracker(complexity);
    tracker->set_mode(c_.settings.get()->two_hand_mode);
    tracker->load();  // a model that cannot be built keeps the tracker in use
    return tracker;
}

void VisionWorker::run_pass() {
    const double pass_start = clock_.monotonic_seconds();
    try {
        if (!c_.camera.is_opened()) {
            // A read of the closed device counts as a failed one, so that the
            // camera's reconnection (with its growing pauses) brings it back.
            c_.camera.read_frame();
            clock_.sleep_for(0.1);
            return;
        }
        // Only the crop is ever looked at; a file source converts no more of
        // its frames. The pass keeps these settings, so the crop it takes is
        // the part that was converted.
        const auto s = c_.settings.get();
        auto [ok, frame] =
            c_.camera.read_frame(cv::Rect(s->crop_x, s->crop_y, s->crop_w, s->crop_h));
        if (!ok || frame.empty()) {
            clock_.sleep_for(0.01);
            return;
        }
        frames_read_.fetch_add(1, std::memory_order_relaxed);
        process_frame(frame, *s, pass_start, stamps_.monotonic_seconds());
    } catch (...) {
        const double now = clock_.wall_seconds();
        if (now - last_vision_error_time_ > 1.0) {
            error("Error in vision loop:\n" + current_exception_text());
            last_vision_error_time_ = now;
        }
        clock_.sleep_for(0.01);
    }
}

void VisionWorker::process_frame(const cv::Mat& camera_frame, const VisionSettings& s,
                                 double pass_start, double captured) {
    // Crop to the screen's aspect; the display size (the crop's without one).
    const cv::Rect crop = crop_of(s, camera_frame.size());
    const cv::Size display =
        s.disp_w > 0 && s.disp_h > 0 ? cv::Size(s.disp_w, s.disp_h) : crop.size();

    VisionPacket packet;
    packet.times.captured = captured;
    packet.display = display;

    // Asleep, motion is looked for first, on a small grey of the camera
    // picture; while nothing moves, the picture prepared last still shows
    // the scene, so it is neither prepared nor searched again until the next
    // search that comes due (see `search_due`).
    const double now = clock_.monotonic_seconds();
    std::optional<std::pair<MotionDetector::Result, DisplayFrame>> asleep_motion;
    if (sleep_mode_ && !s.show_raw_camera) {
        asleep_motion.emplace(motion_of_camera(camera_frame(crop), display));
        const auto& motion = asleep_motion->first;
        if (motion.mask && !motion.box && !still_image_.empty() && still_display_ == display &&
            !(s.steps.motion_mask && search_due(now))) {
            packet.raw_image = still_raw_image_;
            packet.image = still_image_;
            packet.camera_grey = still_camera_grey_;
            packet.results = HandResults{};
            packet.times.prepared = packet.times.tracked = stamps_.monotonic_seconds();
            hand_over(std::move(packet), s, still_image_, false, pass_start);
            return;
        }
    }

    const auto& issues = s.current_light_issues;
    const auto reported = [&](const char* issue) {
        return std::find(issues.begin(), issues.end(), issue) != issues.end();
    };
    // The luma is equalised only in poor light, where it helps the hand
    // model; in good light it cost it hands (2 of 29 and 2 of 40 frames with a
    // hand on the shared webcam clips) and gained none.
    const bool equalise =
        s.steps.equalise && (reported("Zero Visibility") || reported("Too Dark") ||
                             reported("Poor Contrast") || reported("Strong Backlight/Glare"));
    prepare(camera_frame(crop), display, equalise, packet.raw_image, packet.camera_grey);
    if (s.steps.sharpen && reported("Blurry Image")) {
        // Only the picture shown is sharpened: sharpened, the hand model found
        // fewer hands in every blurry footage measured (11 of 21 frames with a
        // hand in a defocused webcam clip against 17) and more in none.
        // The kernel is the same mirrored and works on each colour alone, so
        // sharpening the mirrored RGB picture equals mirroring the sharpened one.
        if (sharpen_kernel_.empty())
            sharpen_kernel_ = (cv::Mat_<float>(3, 3) << 0, -1, 0, -1, 5, -1, 0, -1, 0);
        cv::filter2D(packet.raw_image, packet.image, -1, sharpen_kernel_);
    } else {
        packet.image = packet.raw_image;  // the same picture; neither is changed in place later
    }
    // What the models read: never sharpened, never the mask view.
    const cv::Mat picture = packet.raw_image;
    mediapipe_crashed_ = false;
    packet.times.prepared = stamps_.monotonic_seconds();

    // Motion masking and tracking, guarded as a whole.
    bool moved = true;  // something moved in the picture (or nobody looked)
    try {
        const auto tracker = tracker_.load();
        // The motion is only looked at while no hand is tracked (and for the
        // mask view); otherwise the detector just keeps its history. Asleep,
        // it was looked at already.
        if (!asleep_motion) motion_picture(display);
        MotionDetector::Result motion;
        if (asleep_motion) {
            motion = std::move(asleep_motion->first);
        } else if (!tracker->has_prev_landmarks() || s.show_raw_camera) {
            motion = motion_detector_->get_largest_motion_box(motion_grey_);
        } else {
            motion_detector_->remember(motion_grey_);
        }
        // While no hand is tracked, new hands are looked for in the whole
        // picture whenever something in it moved: what moves most is not
        // always the hand (a signing person's head and arms move too), and
        // the palm search reads the whole picture anyway. When nothing moved
        // the search is spared, unless one comes due (`search_due`). Until
        // the detector has frames enough to tell (the first few after the
        // start), hands are looked for everywhere.
        if (motion.mask) moved = motion.box.has_value();
        SearchArea search;
        const bool searching = !tracker->has_prev_landmarks();
        if (searching && motion.mask && !moved && s.steps.motion_mask && !search_due(now))
            search = cv::Rect();
        if (searching && !search) last_search_time_ = now;
        packet.results = tracker->process(picture, search);
        if (!packet.results->empty()) last_hand_time_ = now;
        crash_logged_ = false;
        if (s.show_raw_camera) {
            // A buffer of its own: the raw picture (which the light analysis
            // rates) may share the camera picture's.
            // The mask is the small picture's; shown at the picture's size, in
            // whole blocks.
            packet.image = cv::Mat();
            if (motion.mask) {
                cv::Mat mask;
                cv::resize(*motion.mask, mask, picture.size(), 0, 0, cv::INTER_NEAREST);
                cv::cvtColor(mask, packet.image, cv::COLOR_GRAY2RGB);
            } else {
                packet.image = cv::Mat(picture.size(), CV_8UC3, cv::Scalar::all(0));
            }
        }
    } catch (...) {
        packet.results.reset();
        handle_tracker_failure();
    }

    packet.times.tracked = stamps_.monotonic_seconds();
    if (s.show_raw_camera) {
        still_image_ = cv::Mat();  // the mask view is no picture of the scene
    } else {
        still_raw_image_ = packet.raw_image;
        still_image_ = packet.image;
        still_camera_grey_ = packet.camera_grey;
        still_display_ = display;
    }
    hand_over(std::move(packet), s, picture, moved, pass_start);
}

void VisionWorker::hand_over(VisionPacket packet, const VisionSettings& s, const cv::Mat& picture,
                             bool moved, double pass_start) {
    // Ask whether a person is there while tracking is on and no hand is found.
    // Asleep, only about a scene that moved since the last question: a still
    // scene gives the same answer again.
    const bool has_hands = packet.results && !packet.results->empty();
    moved_since_validation_ = moved_since_validation_ || moved;
    if (s.track_flag && !has_hands && c_.person_validator &&
        (!sleep_mode_ || moved_since_validation_) && c_.person_validator->takes_requests()) {
        moved_since_validation_ = moved;
        // The camera-order frame (sharpened when blurry).
        cv::Mat bgr;
        cv::flip(picture, bgr, 1);
        cv::cvtColor(bgr, bgr, cv::COLOR_RGB2BGR);
        c_.person_validator->request_validation(bgr);
    } else if (c_.person_validator) {
        c_.person_validator->rest();  // unused for a while: its model goes
    }

    cooling_timetable();
    if (s.steps.pace) update_sleep_mode(has_hands);
    packet.times.queued = stamps_.monotonic_seconds();
    c_.vision_queue.put_replacing(std::move(packet));
    try {
        if (c_.packet_ready) c_.packet_ready();
    } catch (...) {
    }
    if (s.steps.pace) pace(pass_start);
}

cv::Rect VisionWorker::crop_of(const VisionSettings& s, cv::Size frame) {
    return cv::Rect(s.crop_x, s.crop_y, s.crop_w, s.crop_h) & cv::Rect(cv::Point(), frame);
}

HandResults VisionWorker::camera_to_display(HandResults hands, cv::Size frame, cv::Rect crop) {
    if (crop.empty()) return hands;
    const auto w = static_cast<float>(frame.width), h = static_cast<float>(frame.height);
    for (auto& hand : hands.multi_hand_landmarks) {
        for (auto& p : hand) {
            p.x = 1.0f - (p.x * w - static_cast<float>(crop.x)) / static_cast<float>(crop.width);
            p.y = (p.y * h - static_cast<float>(crop.y)) / static_cast<float>(crop.height);
        }
    }
    for (auto& hand : hands.multi_hand_world_landmarks) {
        for (auto& p : hand) p.x = -p.x;
    }
    for (auto& classes : hands.multi_handedness) {
        for (auto& c : classes)
            c.label = c.label == "Left" ? "Right" : c.label == "Right" ? "Left" : c.label;
    }
    return hands;
}

void VisionWorker::prepare(const cv::Mat& crop, cv::Size display, bool equalise, cv::Mat& rgb,
                           cv::Mat& grey) {
    if (!clahe_) clahe_ = cv::createCLAHE(2.0, cv::Size(8, 8));
    // Equalised, mirrored, RGB, at the camera's resolution: the display frame
    // is this picture scaled up, and only what is drawn of it is ever scaled.
    // A display frame smaller than the camera picture is made first, which
    // leaves less to do after.
    const bool scale_first = display.area() < crop.size().area();
    if (scale_first) cv::resize(crop, scaled_, display, 0, 0, cv::INTER_LINEAR);
    const cv::Mat& picture = scale_first ? scaled_ : crop;
    cv::Mat camera_grey;  // the packet's, a buffer of its own
    if (!equalise) {
        cv::cvtColor(picture, luma_, cv::COLOR_BGR2GRAY);
        cv::cvtColor(picture, rgb, cv::COLOR_BGR2RGB);
        cv::flip(rgb, rgb, 1);
        cv::flip(luma_, grey, 1);
        return;
    }
    cv::cvtColor(picture, yuv_, cv::COLOR_BGR2YUV);
    cv::extractChannel(yuv_, camera_grey, 0);
    cv::flip(camera_grey, grey, 1);
    clahe_->apply(camera_grey, luma_);
    cv::insertChannel(luma_, yuv_, 0);
    cv::cvtColor(yuv_, rgb, cv::COLOR_YUV2RGB);
    cv::flip(rgb, rgb, 1);
}

namespace {

// Motion is looked for at about 320 pixels across.
cv::Size motion_size(cv::Size picture) {
    const int step = std::max(1, static_cast<int>(std::lround(picture.width / 320.0)));
    return {std::max(1, picture.width / step), std::max(1, picture.height / step)};
}

}  // namespace

DisplayFrame VisionWorker::motion_picture(cv::Size display) {
    // The equalised luma is the picture's grey, mirrored like the picture.
    const cv::Size size = motion_size(luma_.size());
    if (size == luma_.size()) {
        cv::flip(luma_, motion_grey_, 1);
    } else {
        cv::resize(luma_, small_luma_, size, 0, 0, cv::INTER_AREA);
        cv::flip(small_luma_, motion_grey_, 1);
    }
    return motion_detector_for(size, display);
}

std::pair<MotionDetector::Result, DisplayFrame> VisionWorker::motion_of_camera(const cv::Mat& crop,
                                                                               cv::Size display) {
    // Made small before anything else is done to it.
    const cv::Size size = motion_size(crop.size());
    cv::resize(crop, small_colour_, size, 0, 0, cv::INTER_AREA);
    cv::cvtColor(small_colour_, small_luma_, cv::COLOR_BGR2GRAY);
    cv::flip(small_luma_, motion_grey_, 1);
    const DisplayFrame frame = motion_detector_for(size, display);
    return {motion_detector_->get_largest_motion_box(motion_grey_), frame};
}

DisplayFrame VisionWorker::motion_detector_for(cv::Size size, cv::Size display) {
    const DisplayFrame frame(size, display);
    // The detector's figures are display-frame pixels: blur 15, threshold 15,
    // regions above 1000 square pixels; at this scale they shrink with it.
    const double scale = std::sqrt(frame.scale_x() * frame.scale_y());
    const int blur = std::max(1, static_cast<int>(std::lround(15.0 / scale)) | 1);
    const int min_area =
        static_cast<int>(std::lround(1000.0 / (frame.scale_x() * frame.scale_y())));
    if (!motion_detector_ || motion_detector_->blur_size != blur ||
        motion_detector_->min_area != min_area) {
        motion_detector_.emplace(blur, 15, min_area);
    }
    return frame;
}

bool VisionWorker::search_due(double now) const {
    return now - last_hand_time_ <= kSearchAfterHand ||
           now - last_search_time_ >= (sleep_mode_ ? kSearchEveryAsleep : kSearchEvery);
}

void VisionWorker::handle_tracker_failure() {
    mediapipe_crashed_ = true;
    if (!crash_logged_) {
        error("Hand tracking failed:\n" + current_exception_text());
        console("Hand tracking failed; starting it again...");
        crash_logged_ = true;
    }
    const double now = clock_.wall_seconds();
    if (now - last_restart_time_ > 3.0) {
        last_restart_time_ = now;
        try {
            tracker_.store(build_tracker(configured_complexity()));
            console("Hand tracking started again.");
        } catch (...) {
            error("Hand tracking could not start again:\n" + current_exception_text());
        }
    }
}

void VisionWorker::cooling_timetable() {
    if (!last_complexity_switch_time_) last_complexity_switch_time_ = c_.app_start_time;
    const double now = clock_.wall_seconds();
    const double since = now - *last_complexity_switch_time_;
    // A rebuild that fails leaves the tracker and the state as they were and
    // is tried again after the next period.
    const auto rebuild = [&](int complexity, const char* what) {
        last_complexity_switch_time_ = now;
        try {
            tracker_.store(build_tracker(complexity));
            return true;
        } catch (...) {
            console(std::string(what) + " failed: " + current_exception_text());
            return false;
        }
    };
    if (!thermal_throttled_ && since > 600.0) {
        if (configured_complexity() > 0) {
            console("Thermal Throttling: Reducing model complexity to 0 to cool down.");
            if (rebuild(0, "Thermal Throttling")) thermal_throttled_ = true;
        }
    } else if (thermal_throttled_ && since > 300.0) {
        const int target = configured_complexity();
        if (target > 0) {
            console("Thermal Throttling: Restoring model complexity to " + std::to_string(target) +
                    ".");
            if (rebuild(target, "Complexity Restore")) thermal_throttled_ = false;
        }
    }
}

void VisionWorker::set_sleep_mode(bool on) {
    sleep_mode_ = on;
    try {
        if (c_.session) c_.session->keep_awake(true);
    } catch (...) {
    }
    try {
        if (c_.update_console_header) c_.update_console_header();
    } catch (...) {
    }
}

void VisionWorker::update_sleep_mode(bool has_hands) {
    const double now = clock_.wall_seconds();
    if (has_hands) {
        last_activity_time_ = now;
        if (sleep_mode_) set_sleep_mode(false);
    } else if (!c_.settings.get()->track_flag || now - last_activity_time_ > 20.0) {
        if (!sleep_mode_) set_sleep_mode(true);
    } else if (sleep_mode_) {
        set_sleep_mode(false);
    }
}

void VisionWorker::pace(double pass_start) {
    const int target = target_fps();
    const double budget = 1.0 / target;
    const double elapsed = clock_.monotonic_seconds() - pass_start;
    performance_history_.push_back(elapsed);
    if (performance_history_.size() > 30) {
        const double average =
            std::accumulate(performance_history_.begin(), performance_history_.end(), 0.0) /
            static_cast<double>(performance_history_.size());
        performance_history_.clear();
        if (average > budget + 0.005) {
            ++slow_frames_count_;
            if (slow_frames_count_ >= 3) {
                const int lower = std::max(15, target - 5);
                if (lower < target) {
                    const bool saved = c_.config.update_target_fps(lower);
                    slow_frames_count_ = 0;
                    // Each step is told: the user can set the rate back in the settings.
                    const auto ms = [](double seconds) {
                        return std::to_string(static_cast<int>(std::lround(seconds * 1000.0)));
                    };
                    console(
                        "Frame rate lowered from " + std::to_string(target) + " to " +
                        std::to_string(lower) + " frames a second: frames took " + ms(average) +
                        " ms on average, over the " + ms(budget) + " ms a frame may take" +
                        (saved ? "" : " (for this run only: the settings file is not written)") +
                        ". The settings show the rate and set it back.");
                }
            }
        } else {
            slow_frames_count_ = std::max(0, slow_frames_count_ - 1);
        }
    }
    const double remaining = budget - elapsed;
    if (remaining > 0.001) clock_.sleep_for(remaining);
}

}  // namespace kelmtor
