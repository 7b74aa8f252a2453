// One drawing of the display frame for the preview (1409x793, a 1920x1080
// screen): the camera picture, the trackpad frame, the light warning and a
// hand's skeleton, with the program's font.
#include <benchmark/benchmark.h>

#include <QGuiApplication>
#include <cstdlib>

#include "core/config_manager.h"
#include "gui/frame_renderer.h"
#include "pipeline/display_geometry.h"
#include "support/dispatch_rig.h"
#include "support/fixed_hardware.h"
#include "support/poses.h"
#include "support/temp_dir.h"

namespace {

using namespace kelmtor;
using namespace kelmtor::test;

// The whole display frame (as the overlay needs it) or, with range 1, the
// trackpad part the preview shows.
void BM_RenderFrame(benchmark::State& state) {
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    static int argc = 1;
    static char name[] = "kelmtor-bench";
    static char* argv[] = {name, nullptr};
    // Never destroyed: at exit Qt's own statics (the font database) may already be gone.
    [[maybe_unused]] static auto* app = new QGuiApplication(argc, argv);
    TempDir dir;
    FixedHardware hardware;
    ConfigManager config(dir.path(), hardware);
    FrameRenderer renderer(config, KELMTOR_BENCH_SOURCE_ROOT);
    const DisplayGeometry g = compute_display_geometry(1920, 1080, 640, 480);
    const cv::Mat image(g.disp_h, g.disp_w, CV_8UC3, cv::Scalar(90, 80, 70));
    const std::optional<HandResults> results = results_of(
        {{poses::pointing().at(700, 450).size(200).build(), "Right"}}, g.disp_w, g.disp_h);
    RenderRequest request(image, results);
    request.now = 1'767'225'600.0;
    request.app_start_time = request.now - 30;
    request.show_window_flag = true;
    request.bbox = g.bbox;
    request.light_issues = {"Blurry Image"};
    if (state.range(0) == 1)
        request.region =
            cv::Rect(g.bbox.x1, g.bbox.y1, g.bbox.x2 - g.bbox.x1, g.bbox.y2 - g.bbox.y1);
    for (auto _ : state) benchmark::DoNotOptimize(renderer.render_frame(request));
}
BENCHMARK(BM_RenderFrame)->Name("render/frame")->Arg(0);
BENCHMARK(BM_RenderFrame)->Name("render/preview")->Arg(1);

}  // namespace
