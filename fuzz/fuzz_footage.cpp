// The footage reader on any file: a picture, a video, or a clear error.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <string>

#include "vision/camera/footage_reader.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // The process id keeps fuzzing processes that run side by side from overwriting each other's
    // file.
    static const std::string file = "/tmp/kelmtor-fuzz-footage-" + std::to_string(getpid());
    // Constructed after the path string and so destroyed before it, which lets the destructor
    // still read the name at exit.
    static const struct Removal {
        ~Removal() { std::remove(file.c_str()); }
    } removal;
    FILE* f = std::fopen(file.c_str(), "wb");
    if (!f) return 0;
    std::fwrite(data, 1, size, f);
    std::fclose(f);
    try {
        kelmtor::FootageReader reader({file});
        cv::Mat frame;
        for (int i = 0; i < 5 && reader.next(frame); ++i) {
        }
    } catch (const kelmtor::FootageError&) {
    }
    return 0;
}
