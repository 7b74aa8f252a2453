// The real main window in this process, its pipeline fed by a scripted hand
// model: what happens while its ticks run.
#include <gtest/gtest.h>

#include <QThread>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <thread>

#include "gui/window_program.h"
#include "platform/recording_desktop.h"
#include "support/dispatch_rig.h"
#include "support/poses.h"

namespace kelmtor {
namespace {

using namespace test;

// One hand, no quick-start text, pinned above the others.
const std::string kOneHand =
    "[settings]\ntwo_hand_mode = 0\nshow_shortcuts_on_focus = 0\ntracking = 1\n"
    "always_on_top = 1\nshow_overlay = 1\n";

// The hands a scripted model shows: none until a test lets them in, and how
// many frames the model has seen.
struct Scene {
    std::atomic<bool> showing{false};
    std::atomic<int> frames{0};
    HandResults hands;
};

class ScriptedHands : public HandModel {
  public:
    explicit ScriptedHands(std::shared_ptr<Scene> scene) : scene_(std::move(scene)) {}
    HandResults process(const cv::Mat&, const SearchArea&) override {
        ++scene_->frames;
        return scene_->showing ? scene_->hands : HandResults{};
    }

  private:
    std::shared_ptr<Scene> scene_;
};

HandModelFactory scripted(std::shared_ptr<Scene> scene) {
    return [scene](const HandsOptions&) { return std::make_unique<ScriptedHands>(scene); };
}

// A recording desktop that lets a test act in the middle of the window's calls
// on the user-interface thread.
struct HookedDesktop : RecordingDesktop {
    std::function<void(const char* operation)> hook;
    void call_hook(const char* operation) {
        if (hook && QThread::currentThread() == QCoreApplication::instance()->thread())
            hook(operation);
    }
    bool set_always_on_top(WindowId window, bool on) override {
        const bool done = RecordingDesktop::set_always_on_top(window, on);
        call_hook(on ? "pin" : "unpin");
        return done;
    }
    WindowId foreground_window() override {
        call_hook("foreground");
        return RecordingDesktop::foreground_window();
    }
};

// The focus toggle fires inside a tick and changes the window's look; the
// vision worker hands over the next packet right then. That packet waits for
// the next tick: no tick runs inside the toggle's (ticks end in the order
// they took their packets), and the toggle fires once.
TEST(AppWindowTicks, APacketArrivingDuringTheFocusToggleWaitsForTheNextTick) {
    auto scene = std::make_shared<Scene>();
    const DisplayGeometry g = compute_display_geometry(1920, 1080, 640, 360);
    scene->hands =
        results_of({{poses::focus_toggle().at(700, 500).build(), "Right"}}, g.disp_w, g.disp_h);
    auto owned = std::make_unique<HookedDesktop>();
    HookedDesktop& desktop = *owned;
    WindowProgram p({.config = kOneHand, .desktop = std::move(owned), .hands = scripted(scene)});
    ASSERT_EQ(p.window.geometry().disp_w, g.disp_w);
    desktop.set_foreground(p.window.states().top_level());

    std::vector<double> taken;  // when the last finished pass took its packet, as seen
    bool arrived_during_toggle = false;
    desktop.hook = [&](const char* operation) {
        const FrameDispatcher& dispatcher = p.window.dispatcher();
        taken.push_back(dispatcher.last_timing().taken);
        if (std::string(operation) != "pin" || arrived_during_toggle ||
            !dispatcher.focus_toggle().held())
            return;
        // The toggle's own tick: let the worker hand over another packet.
        const int seen = scene->frames;
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(2);
        while (scene->frames < seen + 2 && std::chrono::steady_clock::now() < end)
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        arrived_during_toggle = scene->frames >= seen + 2;
    };
    scene->showing = true;
    for (int i = 0; i < 60 && !p.window.console_text().contains("Kelmtor Click-Through"); ++i) {
        settle(50);
        taken.push_back(p.window.dispatcher().last_timing().taken);
    }
    for (int i = 0; i < 10; ++i) {
        settle(50);
        taken.push_back(p.window.dispatcher().last_timing().taken);
    }
    desktop.hook = nullptr;
    ASSERT_TRUE(arrived_during_toggle) << p.window.console_text().toStdString();
    EXPECT_EQ(p.window.console_text().count("Kelmtor Click-Through"), 1);
    EXPECT_FALSE(p.window.states().is_solid_override);
    EXPECT_TRUE(std::is_sorted(taken.begin(), taken.end()))
        << "a tick ran inside another and ended before it";
}

}  // namespace
}  // namespace kelmtor
