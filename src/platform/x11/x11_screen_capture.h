#pragma once

#include <optional>

#include "platform/desktop.h"

namespace kelmtor {

// Full-screen capture of an X11 display: through a shared-memory image that is
// kept between captures (about 1.5 ms at 1920x1080), or a plain image request
// where shared memory is not available (tens of milliseconds).
class X11ScreenCapture {
  public:
    explicit X11ScreenCapture(void* display) : display_(display) {}
    ~X11ScreenCapture();
    X11ScreenCapture(const X11ScreenCapture&) = delete;
    X11ScreenCapture& operator=(const X11ScreenCapture&) = delete;

    std::optional<ScreenImage> capture();
    bool uses_shared_memory() const { return shm_image_ != nullptr; }
    // Turns shared memory off (to exercise the fallback).
    void disable_shared_memory();

  private:
    bool prepare_shared_memory(int width, int height);
    void release_shared_memory();

    void* display_;              // Display*
    void* shm_image_ = nullptr;  // XImage*
    void* shm_info_ = nullptr;   // XShmSegmentInfo*
    bool shm_failed_ = false;
};

// Converts an XImage (any 24- or 32-bit true-colour layout) to RGB bytes.
ScreenImage rgb_from_ximage(const void* ximage);

}  // namespace kelmtor
