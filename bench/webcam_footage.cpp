// Makes webcam-like footage from a clip: its frames in a webcam's picture
// (640x480 or 1280x720 at 30 frames a second) with a soft lens, sensor noise
// and Motion-JPEG compression, in ordinary, dim or back light.
//
//   kelmtor-webcam-footage CLIP KIND OUTPUT.avi [SECONDS]
//   KIND: vga (640x480), hd (1280x720), defocused (640x480, a lens out of focus),
//   dim (640x480) or backlit (1280x720)
#include <cstdio>
#include <cstdlib>
#include <string>

#include "support/webcam_footage.h"

int main(int argc, char** argv) {
    if (argc < 4 || argc > 5) {
        std::fprintf(stderr,
                     "usage: kelmtor-webcam-footage CLIP KIND OUTPUT.avi [SECONDS]\n"
                     "  KIND: vga, hd, defocused, dim or backlit\n");
        return 2;
    }
    try {
        const auto kind = kelmtor::test::webcam_kind(argv[2]);
        const double seconds = argc == 5 ? std::strtod(argv[4], nullptr) : 0.0;
        const long frames = kelmtor::test::make_webcam_footage(argv[1], kind, argv[3], seconds);
        std::printf("%s: %ld frames of %dx%d at 30 fps (%s)\n", argv[3], frames, kind.size.width,
                    kind.size.height, kind.name.c_str());
    } catch (const std::exception& e) {
        std::fprintf(stderr, "kelmtor-webcam-footage: %s\n", e.what());
        return 1;
    }
    return 0;
}
