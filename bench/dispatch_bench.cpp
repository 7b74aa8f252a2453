// One dispatcher tick on the user-interface thread: a pass with a pointer hand
// and a modifier hand through every gesture handler (against a recording
// desktop), and a tick that finds the slot empty. The display frame has the
// size a 1920x1080 screen gives it; the light is rated twice a second.
#include <benchmark/benchmark.h>

#include "actions/action_controller.h"
#include "gestures/profile_manager.h"
#include "pipeline/frame_dispatcher.h"
#include "pipeline/headless_host.h"
#include "platform/recording_desktop.h"
#include "pointer/cursor_controller.h"
#include "support/dispatch_rig.h"
#include "support/poses.h"

namespace {

using namespace kelmtor;
using namespace kelmtor::test;

void BM_DispatchTickHand(benchmark::State& state) {
    DispatchRig rig;
    DisplayGeometry g = compute_display_geometry(1920, 1080, 640, 480);
    rig.dispatcher.set_geometry(g);
    const std::vector<SeenHand> hands{
        {poses::alt_l().left_hand().at(500, 500).size(200).build(), "Left"},
        {poses::pointing().at(800, 480).size(200).build(), "Right"}};
    const HandResults results = results_of(hands, g.disp_w, g.disp_h);
    const cv::Mat image(g.disp_h, g.disp_w, CV_8UC3, cv::Scalar(90, 80, 70));
    for (auto _ : state) {
        VisionPacket packet{image, results, image, {}, {}, {}};
        rig.clock.advance(1.0 / 30);
        rig.queue.put_replacing(std::move(packet));
        benchmark::DoNotOptimize(rig.dispatcher.tick());
        state.PauseTiming();
        rig.desktop.clear_events();
        rig.host.clear();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_DispatchTickHand)->Name("dispatch/tick/hand");

void BM_DispatchTickEmpty(benchmark::State& state) {
    DispatchRig rig;
    for (auto _ : state) benchmark::DoNotOptimize(rig.dispatcher.tick());
}
BENCHMARK(BM_DispatchTickEmpty)->Name("dispatch/tick/empty");

}  // namespace
