// Reads a webcam by its device index through the program's camera manager,
// for the test that plays a clip into a kernel video device, pulls the device
// out and plugs it back:
//   camera_probe INDEX FOLDER SECONDS
// Saves the first five frames as FOLDER/before-N.png and, once frames come
// again after they were lost, five more as FOLDER/after-N.png; writes one line
// per read and each event of the camera manager to FOLDER/reads.txt (the time,
// then "frame", "fail" or the event); prints "before" and "after" when each
// set is saved. Ends when both are saved, or after SECONDS.

#include <opencv2/imgcodecs.hpp>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <string>

#include "vision/camera/camera_manager.h"

int main(int argc, char** argv) {
    if (argc != 4) return 2;
    const int index = std::stoi(argv[1]);
    const std::string folder = argv[2];
    const double limit = std::stod(argv[3]);
    std::ofstream reads(folder + "/reads.txt");
    const auto start = std::chrono::steady_clock::now();
    const auto now = [&] {
        return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    };
    const auto note = [&](const std::string& what) {
        char when[32];
        std::snprintf(when, sizeof when, "%.2f ", now());
        reads << when << what << std::endl;
    };
    kelmtor::CameraManager camera(kelmtor::CameraSource{index, {}}, 640, 480, ".",
                                  kelmtor::opencv_capture_factory(), kelmtor::system_clock(),
                                  note);
    note(camera.is_working ? "working" : "not working");
    int before = 0, after = 0;
    bool lost = false;
    while (now() < limit && after < 5) {
        const auto [ok, frame] = camera.read_frame();
        if (!ok) {
            note("fail");
            if (before == 5) lost = true;
            continue;
        }
        note("frame");
        if (before < 5) {
            cv::imwrite(folder + "/before-" + std::to_string(before++) + ".png", frame);
            if (before == 5) std::printf("before\n");
        } else if (lost) {
            cv::imwrite(folder + "/after-" + std::to_string(after++) + ".png", frame);
            if (after == 5) std::printf("after\n");
        }
        std::fflush(stdout);
    }
    return before == 5 && after == 5 ? 0 : 1;
}
