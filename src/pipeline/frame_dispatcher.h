#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "actions/action_host.h"
#include "gestures/profile_manager.h"
#include "pipeline/display_geometry.h"
#include "pipeline/gesture_context.h"
#include "pipeline/hand_guard.h"
#include "pipeline/handlers/focus_toggle_gesture.h"
#include "pipeline/handlers/global_gestures.h"
#include "pipeline/handlers/left_hand_modifiers.h"
#include "pipeline/handlers/screenshot_gesture.h"
#include "pipeline/physical_input_pause.h"
#include "pipeline/pointer_routing.h"
#include "pipeline/stats/pipeline_stats.h"
#include "pipeline/training/training_mode.h"
#include "pipeline/vision_packet.h"
#include "pipeline/vision_settings.h"
#include "pointer/cursor_controller.h"
#include "pointer/pointer_area.h"
#include "vision/scene/ambient_light_analyzer.h"

namespace kelmtor {

// The per-tick step of the user-interface thread: takes the newest packet of
// the vision worker, turns its hands into display-frame landmarks, runs the
// global gestures, routes the hands by mode (tracking off, training, normal),
// tidies up when no hand is in view, rates the light twice a second, and has
// the window draw the frame, the overlay and the preview. The caller owns the
// timer: `tick` returns the delay until the next tick in milliseconds.
//
// It also stands in for the main window towards the desktop actions (their
// messages reach the console, and they read the held modifiers).
class FrameDispatcher : public ActionHost {
  public:
    struct Collaborators {
        PacketSlot& vision_queue;
        DispatcherHost& host;
        const GestureRecognizer& gr;
        ActionController& actions;
        CursorController& cursor;
        const ProfileManager& profile_manager;
        Clock& clock;
        // The configured screenshot folder, ending in a separator.
        std::function<std::string()> screenshot_folder;
        // Where the light issues go for the vision worker (may be null).
        VisionSettingsStore* vision_settings = nullptr;
        // Error-log records (the error log by default).
        std::function<void(const std::string&)> log_error = {};
        // Where the training files live (empty: training keeps nothing on disk).
        std::filesystem::path training_dir = {};
        // Collects the timing of every frame taken (may be null).
        PipelineStats* stats = nullptr;
        // The part of the desktop the pointer moves over (null: the screen of
        // the display geometry).
        PointerArea* pointer_area = nullptr;
        // Whether the vision worker sleeps (for the status line), its tracker
        // failed on its last pass, and the person check's hint (for the frame's view).
        std::function<bool()> asleep = {};
        std::function<bool()> tracker_crashed = {};
        std::function<std::string()> person_text = {};
        // The real mouse and keyboard, for stepping aside while the user
        // works with them (null: never).
        const PhysicalInput* physical_input = nullptr;
    };

    FrameDispatcher(Collaborators c, DisplayGeometry geometry);
    ~FrameDispatcher() override;
    FrameDispatcher(const FrameDispatcher&) = delete;
    FrameDispatcher& operator=(const FrameDispatcher&) = delete;

    // One tick; returns the delay before the next one in milliseconds. The
    // timer's ticks count down the tick cooldowns; a tick in between (a packet
    // has just arrived and is taken at once) does not. A tick never runs inside
    // another: asked for while one runs, it does nothing.
    int tick(bool timer_tick = true);
    // Whether a tick is running now.
    bool ticking() const { return ticking_; }

    void set_geometry(const DisplayGeometry& geometry) { geometry_ = geometry; }
    // The gestures switched on and the chords they send, from the next pass on.
    void set_bindings(const GestureBindings& bindings) { ctx_.bindings = bindings; }
    // When a hand's poses may act (steady, in the picture, near enough).
    void set_hand_guard(const HandGuardSettings& settings) {
        guard_.set_settings(settings);
        routing_.set_tap_after_pointing(settings.tap_after_pointing);
    }
    const HandGuardSettings& hand_guard() const { return guard_.settings(); }
    const GestureBindings& bindings() const { return ctx_.bindings; }
    const DisplayGeometry& geometry() const { return geometry_; }

    // Rewrites the status line from the current state.
    void refresh_status_line();
    std::string status_line() const;
    // Lets every held modifier key go (tracking off, exit).
    void release_all_modifiers() { modifiers_.release_all_modifiers(); }
    // Lets go of everything the gestures hold: modifier keys, the left button,
    // an open window switch.
    void release_held_input();
    // Practice mode as the status line shows it: on or off, and the last
    // action that would have been sent.
    void set_practice(bool on);
    void note_practice_action(const std::string& sentence);

    // ---- ActionHost ----
    void log_message(const std::string& text) override { c_.host.log_message(text); }
    bool holds_modifier(std::string_view name) const override { return modifiers_.holds(name); }
    WindowId overlay_window() const override { return c_.host.overlay_window(); }

    // ---- state, read by the window and tests ----
    const ModifierSet& active_modifiers() const { return modifiers_.active_modifiers(); }
    const GlowRequest& glow() const { return ctx_.current_glow(); }
    const GlobalGestures& global_gestures() const { return global_; }
    const PointerRouting& pointer_routing() const { return routing_; }
    const ScreenshotGesture& screenshot_gesture() const { return screenshot_; }
    const FocusToggleGesture& focus_toggle() const { return focus_toggle_; }
    TrainingMode& training() { return training_; }
    // Stepping aside for the real mouse and keyboard.
    PhysicalInputPause& physical_input_pause() { return pause_; }
    const PhysicalInputPause& physical_input_pause() const { return pause_; }
    const TrainingMode& training() const { return training_; }
    const std::optional<std::string>& current_gesture_name() const {
        return routing_.current_gesture_name();
    }
    int light_score() const { return current_light_score_; }
    // Whether the light has been rated yet.
    bool light_measured() const { return light_measured_; }
    const std::array<int, 3>& light_colour() const { return current_light_color_; }
    const std::vector<std::string>& light_issues() const { return current_light_issues_; }
    int error_delay() const { return pf_error_delay_; }
    // The hands of the last pass (empty on a no-hands pass).
    const HandsData& last_hands() const { return hands_data_; }
    // Where the last pass sent its hands.
    enum class Route { no_hands, tracking_off, paused, training, normal };
    Route last_route() const { return last_route_; }
    // True when the last tick took a packet.
    bool last_tick_was_pass() const { return last_tick_was_pass_; }
    // The timing of the last frame taken.
    const FrameTiming& last_timing() const { return last_timing_; }

    static constexpr int kTickMs = 10;
    static constexpr int kMaxDelayMs = 2000;

  private:
    void process(VisionPacket& packet);
    HandsData build_hands(const HandResults& results) const;
    void hand_pass(const HandsData& hands);
    void no_hands_pass();
    // A hand pass while the user works with the real mouse or keyboard.
    void paused_pass();
    void update_pause();
    void analyse_light(const cv::Mat& raw_image, cv::Size display);
    // The part of the desktop the pointer moves over.
    ScreenRect pointer_screen();
    TrainingView training_view() const;
    // The part of a display frame of this size that the preview shows (empty: none).
    cv::Rect preview_rect(cv::Size frame) const;
    bool is_minimized();
    bool is_hidden(bool minimized, const WindowFlags& flags);
    void error(const std::string& text);

    Collaborators c_;
    DisplayGeometry geometry_;
    GestureContext ctx_;
    LeftHandModifiers modifiers_;
    GlobalGestures global_;
    ScreenshotGesture screenshot_;
    FocusToggleGesture focus_toggle_;
    PointerRouting routing_;
    TrainingMode training_;
    PhysicalInputPause pause_;
    AmbientLightAnalyzer light_analyzer_;

    HandsData hands_data_;
    HandGuard guard_;
    bool ticking_ = false;
    Route last_route_ = Route::no_hands;
    bool last_tick_was_pass_ = false;
    FrameTiming last_timing_;
    double last_light_check_ = 0.0;
    bool light_measured_ = false;
    cv::Mat light_picture_;  // the picture rated last
    cv::Size light_display_;
    int current_light_score_ = 4;
    std::array<int, 3> current_light_color_{255, 0, 0};
    std::vector<std::string> current_light_issues_;
    int pf_error_delay_ = kTickMs;
    // Practice mode: the last action that would have been sent (empty: none yet).
    std::optional<std::string> practice_;
    double last_process_error_time_ = 0.0;
};

}  // namespace kelmtor
