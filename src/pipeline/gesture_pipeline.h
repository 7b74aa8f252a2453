#pragma once

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "actions/action_controller.h"
#include "core/clock.h"
#include "core/config_manager.h"
#include "core/settings.h"
#include "gestures/gesture_recognizer.h"
#include "gestures/profile_manager.h"
#include "pipeline/display_geometry.h"
#include "pipeline/frame_dispatcher.h"
#include "pipeline/stats/pipeline_stats.h"
#include "pipeline/vision_packet.h"
#include "pipeline/vision_settings.h"
#include "pipeline/vision_worker.h"
#include "pointer/cursor_controller.h"
#include "pointer/pointer_area.h"
#include "vision/camera/camera_manager.h"
#include "vision/scene/person_validator.h"
#include "vision/tracking/hand_tracker.h"

namespace kelmtor {

// The program's frame pipeline, assembled in one place: the vision worker and
// its settings, the one-slot hand-over, the person check, the frame
// dispatcher with every gesture handler, the cursor controller, the
// foreground-program profile and the pointer's area. The window (or, without
// one, the footage replay) is its host: it owns the timer that calls `tick`,
// and the clock it is given is the one every part reads.
class GesturePipeline {
  public:
    struct Collaborators {
        ConfigManager& config;
        CameraManager& camera;
        // The tracker to start with; the worker owns it from here (and
        // replaces it when it changes the model's complexity or restarts it).
        std::shared_ptr<HandTracker> hand_tracker;
        const GestureRecognizer& gr;
        ActionController& actions;
        Desktop& desktop;
        DispatcherHost& host;
        Clock& clock = system_clock();
        // The vision worker's time, when it is not `clock`'s: waiting for the
        // camera, pacing, sleep, cooling and the person check (a replay
        // simulates it apart from the window's).
        Clock* worker_clock = nullptr;
        // Stamps the frames' way through the worker (the worker's time when null).
        Clock* stamp_clock = nullptr;
        // Builds the trackers the worker replaces its own with (the hand model by default).
        VisionWorker::TrackerFactory make_tracker = {};
        // The person check's model (none: no person check), and where it
        // runs (a replay's answers each request at once).
        PersonValidator::ModelFactory person_model = {};
        PersonValidator::Threading person_threading = PersonValidator::Threading::own_thread;
        // The worker asks the desktop to keep the machine awake at each change
        // of its sleep (a replay does not).
        bool keep_awake = true;
        // The steps of a pass the worker takes (all of them, but in the
        // replay's count of what each step costs).
        PassSteps steps = {};
        // Error-log records (the error log by default).
        std::function<void(const std::string&)> log_error = {};
        // Where screenshots go, ending in a separator (the settings' folder
        // when null; empty: none are saved).
        std::function<std::string()> screenshot_folder = {};
        // Where the training files live (empty: training keeps nothing on disk).
        std::filesystem::path training_dir = {};
        // Collects the timing of every frame taken (may be null).
        PipelineStats* stats = nullptr;
        // From the worker's thread: a console message, a change the status
        // line shows (sleep), a packet handed over.
        std::function<void(const std::string&)> worker_message = {};
        std::function<void()> worker_status_changed = {};
        std::function<void()> packet_ready = {};
        // The real mouse and keyboard, which the hands step aside for (null:
        // nothing to watch).
        const PhysicalInput* physical_input = nullptr;
    };

    GesturePipeline(Collaborators c, const Settings& settings, const DisplayGeometry& geometry);
    ~GesturePipeline();
    GesturePipeline(const GesturePipeline&) = delete;
    GesturePipeline& operator=(const GesturePipeline&) = delete;

    // Starts the worker's thread.
    void start();
    // Stops the worker and the person check (again: nothing).
    void stop();
    // One dispatcher tick (see FrameDispatcher::tick); the delay to the next.
    int tick(bool timer_tick = true);
    // One pass of the worker on the calling thread, in place of its own (a
    // replay runs it so, frame by frame).
    void run_worker_pass() { worker_.run_pass(); }
    // Twice a second: the foreground program's profile.
    void poll_profile() { profile_manager_.update_profile(); }

    // Takes new settings: the gestures in force, the pointer's area, how the
    // fingertip drives the cursor, the dwell click, stepping aside for the
    // real mouse and keyboard, the hand mode, training's progress (kept on
    // leaving it, read on entering), the camera channel and what the worker
    // reads.
    void apply(const Settings& settings);
    // Lets go of everything the gestures hold: modifier keys, the left button,
    // an open window switch; `why` goes to the actions' rule listener.
    void release_held_input(std::string_view why = {});
    // What the worker reads of the window: the geometry, the tracking switch
    // (from the host's flags), the hand mode, the camera view.
    void set_geometry(const DisplayGeometry& geometry);
    void set_show_raw_camera(bool on);
    void publish_vision_settings();

    const Settings& settings() const { return settings_; }
    const DisplayGeometry& geometry() const { return geometry_; }
    FrameDispatcher& dispatcher() { return dispatcher_; }
    const FrameDispatcher& dispatcher() const { return dispatcher_; }
    const VisionWorker& worker() const { return worker_; }
    CursorController& cursor() { return cursor_; }
    const CursorController& cursor() const { return cursor_; }
    PointerArea& pointer_area() { return pointer_area_; }
    const PointerArea& pointer_area() const { return pointer_area_; }
    const PersonValidator* person_validator() const { return person_validator_.get(); }
    const PacketSlot& vision_queue() const { return vision_queue_; }
    bool show_raw_camera() const { return show_raw_camera_; }

  private:
    VisionWorker::Collaborators worker_parts();
    void apply_pointer_settings(const Settings& settings);
    // Training's dwell click, as the cursor's is set.
    void practise_dwell();
    Clock& worker_clock() { return c_.worker_clock ? *c_.worker_clock : c_.clock; }

    Collaborators c_;
    Settings settings_;
    DisplayGeometry geometry_;
    bool show_raw_camera_ = false;
    std::unique_ptr<PersonValidator> person_validator_;
    ProfileManager profile_manager_;
    CursorController cursor_;
    PointerArea pointer_area_;
    VisionSettingsStore vision_settings_;
    PacketSlot vision_queue_;
    VisionWorker worker_;
    FrameDispatcher dispatcher_;
    bool stopped_ = false;
};

}  // namespace kelmtor
