#pragma once

// The frame dispatcher with every gesture handler, wired to a recording
// desktop, a fake clock and the headless host: a test feeds passes of built
// hands and checks exactly what reached the desktop and the console.

#include <functional>
#include <mutex>
#include <stdexcept>
#include <string>
#include <vector>

#include "actions/action_controller.h"
#include "gestures/gesture_recognizer.h"
#include "gestures/profile_manager.h"
#include "pipeline/frame_dispatcher.h"
#include "pipeline/headless_host.h"
#include "platform/physical_input.h"
#include "platform/recording_desktop.h"
#include "pointer/cursor_controller.h"
#include "support/fake_clock.h"
#include "support/hand_builder.h"

namespace kelmtor::test {

// A hand of a pass as the tracker reports it.
struct SeenHand {
    LandmarkMap lm;
    const char* label = "Right";  // nullptr: the result has no handedness list
};

// A right and a left hand of a pass where the tracker reports them (wrists
// 200 pixels apart by default).
inline SeenHand seen_right(HandBuilder pose, double x = 420, double y = 300) {
    return {pose.at(x, y).build(), "Right"};
}
inline SeenHand seen_left(HandBuilder pose, double x = 220, double y = 300) {
    return {pose.left_hand().at(x, y).build(), "Left"};
}

// The real mouse and keyboard as a test drives them.
struct FakePhysicalInput : PhysicalInput {
    PhysicalInputCounts counts() const override {
        std::lock_guard lock(mutex);
        return now;
    }
    void move_mouse() {
        std::lock_guard lock(mutex);
        ++now.pointer;
    }
    void press_key() {
        std::lock_guard lock(mutex);
        ++now.keyboard;
    }
    mutable std::mutex mutex;
    PhysicalInputCounts now;
};

inline DisplayGeometry test_geometry() {
    DisplayGeometry g;
    g.screen_width = 1920;
    g.screen_height = 1080;
    g.crop = {0, 0, 640, 480};
    g.disp_w = 640;
    g.disp_h = 480;
    g.bbox = {160, 54, 480, 234};
    return g;
}

// The tracker's result for hands given in display-frame pixels.
inline HandResults results_of(const std::vector<SeenHand>& hands, int width = 640,
                              int height = 480) {
    HandResults r;
    for (const auto& hand : hands) {
        HandLandmarks points{};
        for (int i = 0; i < 21; ++i) {
            points[i] = {(static_cast<float>(hand.lm[i].x) + 0.5f) / static_cast<float>(width),
                         (static_cast<float>(hand.lm[i].y) + 0.5f) / static_cast<float>(height),
                         0.f};
        }
        r.multi_hand_landmarks.push_back(points);
        r.multi_hand_world_landmarks.push_back(points);
        if (hand.label) r.multi_handedness.push_back({Classification{0, 0.9f, hand.label}});
    }
    return r;
}

// The headless host with a drawing step that can be made to fail, or to do
// something more while it draws.
struct TestHost : HeadlessHost {
    bool fail_render = false;
    std::function<void()> during_render;
    // What the last frame's view asked for besides the picture.
    std::optional<DwellRing> dwell;
    std::optional<std::string> paused;
    RenderedFrame render(const FrameView& view) override {
        if (fail_render) throw std::runtime_error("no canvas");
        if (during_render) during_render();
        dwell = view.dwell;
        paused = view.paused;
        return HeadlessHost::render(view);
    }
};

struct DispatchRig {
    DispatchRig()
        : actions(
              desktop, clock,
              [this](const std::string& line) {
                  std::lock_guard lock(mutex);
                  action_lines.push_back(line);
              },
              [this](const std::string& line) {
                  std::lock_guard lock(mutex);
                  errors.push_back(line);
              }),
          profile_manager(desktop),
          cursor(actions, gr, clock),
          dispatcher({.vision_queue = queue,
                      .host = host,
                      .gr = gr,
                      .actions = actions,
                      .cursor = cursor,
                      .profile_manager = profile_manager,
                      .clock = clock,
                      .screenshot_folder = [this] { return screenshot_folder; },
                      .vision_settings = &vision_settings,
                      .log_error =
                          [this](const std::string& line) {
                              std::lock_guard lock(mutex);
                              errors.push_back(line);
                          },
                      .stats = &stats,
                      .physical_input = &physical},
                     test_geometry()) {
        desktop.add_window(host.main, "Kelmtor Gesture Controller");
        desktop.add_window(7, "Notes - Editor");
        desktop.set_foreground(7);
        host.clear();  // the start's own messages (the training checklist's)
        // The gestures' own rules, with every hand free to act: the tests of
        // the guards switch them on.
        dispatcher.set_hand_guard(HandGuardSettings::off());
    }

    // One pass: a packet with these hands (none: an empty result), taken by one
    // tick a frame's time after the last one.
    int pass(const std::vector<SeenHand>& hands = {}) { return pass_packet(packet(hands)); }
    static VisionPacket packet(const std::vector<SeenHand>& hands) {
        VisionPacket packet;
        packet.image = cv::Mat(480, 640, CV_8UC3, cv::Scalar(90, 80, 70));
        packet.raw_image = packet.image;
        packet.results = results_of(hands);
        return packet;
    }
    int pass_packet(VisionPacket packet) {
        clock.advance(1.0 / 30);
        queue.put_replacing(std::move(packet));
        const int delay = dispatcher.tick();
        actions.join_workers();
        return delay;
    }
    // `n` passes with the same hands.
    void passes(int n, const std::vector<SeenHand>& hands) {
        for (int i = 0; i < n; ++i) pass(hands);
    }
    // A tick that finds no packet.
    int empty_tick() {
        clock.advance(0.01);
        return dispatcher.tick();
    }

    // The desktop calls without the pointer moves.
    std::vector<std::string> input() const {
        std::vector<std::string> out;
        for (auto& e : desktop.events()) {
            if (e.rfind("cursor", 0) != 0 && e.rfind("move", 0) != 0) out.push_back(e);
        }
        return out;
    }
    // The console messages that are not echoes of the desktop actions.
    std::vector<std::string> messages() const {
        std::vector<std::string> out;
        for (auto& m : host.messages()) {
            if (m.rfind("ACTION: ", 0) != 0) out.push_back(m);
        }
        return out;
    }
    void clear() {
        desktop.clear_events();
        host.clear();
        std::lock_guard lock(mutex);
        action_lines.clear();
        errors.clear();
    }

    RecordingDesktop desktop;
    FakeClock clock;
    FakePhysicalInput physical;
    TestHost host;
    GestureRecognizer gr;
    std::mutex mutex;
    std::vector<std::string> action_lines;
    std::vector<std::string> errors;
    ActionController actions;
    ProfileManager profile_manager;
    CursorController cursor;
    PacketSlot queue;
    VisionSettingsStore vision_settings;
    std::string screenshot_folder = "/nonexistent/";
    PipelineStats stats;
    FrameDispatcher dispatcher;
};

}  // namespace kelmtor::test
