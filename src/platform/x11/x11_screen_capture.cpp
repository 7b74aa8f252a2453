/*
 * Grabs the root window of an X display and hands it back as packed RGB bytes. Each capture first
 * asks for a shared-memory image of the current screen size and, if that cannot be had or read,
 * makes a plain image request in the same call; both kinds of image go through one converter. The
 * image and its segment record are set and cleared as a pair. Once the failure flag is set nothing
 * here clears it, so the object stays with plain requests from then on.
 */
#include "platform/x11/x11_screen_capture.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XShm.h>
#include <sys/ipc.h>
#include <sys/shm.h>

#include <bit>

namespace kelmtor {
namespace {

// Position of the mask's lowest set bit, which brings a masked channel down to bit 0: 0xFF0000
// gives 16. A zero mask is answered apart because countr_zero would return the full width of the
// type, and a shift by that much is undefined.
int shift_of(unsigned long mask) {
    return mask ? std::countr_zero(mask) : 0;
}

}  // namespace

ScreenImage rgb_from_ximage(const void* raw) {
    const XImage* image = static_cast<const XImage*>(raw);
    ScreenImage out{image->width, image->height, {}};
    // The width is widened first so that the product is not computed in int; 1920x1080 needs
    // 6,220,800 bytes.
    out.rgb.resize(static_cast<std::size_t>(image->width) * image->height * 3);
    const int rs = shift_of(image->red_mask), gs = shift_of(image->green_mask),
              bs = shift_of(image->blue_mask);
    // Reading bytes by hand is right only for four-byte pixels stored low byte first. Other
    // layouts take the slower XGetPixel call, which deals with depth and byte order itself.
    const bool fast = image->bits_per_pixel == 32 && image->byte_order == LSBFirst;
    std::uint8_t* dst = out.rgb.data();
    for (int y = 0; y < image->height; ++y) {
        // Rows are stepped by bytes_per_line, not by width times pixel size, since scanlines can
        // be padded.
        const auto* row = reinterpret_cast<const std::uint8_t*>(image->data) +
                          static_cast<std::size_t>(y) * image->bytes_per_line;
        for (int x = 0; x < image->width; ++x) {
            unsigned long pixel;
            if (fast) {
                const std::uint8_t* p = row + 4 * x;
                // The top byte is widened before its shift because 128 or more shifted by 24 would
                // run into the sign bit of an int. Bytes 30 20 10 00 (hex) become 0x00102030, from
                // which a red mask of 0xFF0000 yields 0x10.
                pixel =
                    p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<unsigned long>(p[3]) << 24);
            } else {
                pixel = XGetPixel(const_cast<XImage*>(image), x, y);
            }
            *dst++ = static_cast<std::uint8_t>((pixel & image->red_mask) >> rs);
            *dst++ = static_cast<std::uint8_t>((pixel & image->green_mask) >> gs);
            *dst++ = static_cast<std::uint8_t>((pixel & image->blue_mask) >> bs);
        }
    }
    return out;
}

X11ScreenCapture::~X11ScreenCapture() {
    release_shared_memory();
}

void X11ScreenCapture::disable_shared_memory() {
    // Releasing alone would let the next capture build a new segment; the flag set afterwards is
    // what prevents that.
    release_shared_memory();
    shm_failed_ = true;
}

// Does nothing when no segment is held, so the destructor, a resize and a failed read can all call
// it.
void X11ScreenCapture::release_shared_memory() {
    Display* dpy = static_cast<Display*>(display_);
    auto* info = static_cast<XShmSegmentInfo*>(shm_info_);
    if (info) {
        XShmDetach(dpy, info);
        // XShmDetach only queues a request; the sync waits until the server has handled it before
        // our own mapping goes away.
        XSync(dpy, False);
        shmdt(info->shmaddr);
        delete info;
        shm_info_ = nullptr;
    }
    if (shm_image_) {
        XImage* image = static_cast<XImage*>(shm_image_);
        image->data = nullptr;  // the segment is already detached
        XDestroyImage(image);
        shm_image_ = nullptr;
    }
}

bool X11ScreenCapture::prepare_shared_memory(int width, int height) {
    if (shm_failed_) return false;
    if (shm_image_) {
        const XImage* image = static_cast<XImage*>(shm_image_);
        // A screen that changed size needs a new segment, so the old pair is released before
        // another is built.
        if (image->width == width && image->height == height) return true;
        release_shared_memory();
    }
    Display* dpy = static_cast<Display*>(display_);
    if (!XShmQueryExtension(dpy)) {
        shm_failed_ = true;
        return false;
    }
    const int screen = DefaultScreen(dpy);
    auto* info = new XShmSegmentInfo{};
    XImage* image = XShmCreateImage(dpy, DefaultVisual(dpy, screen), DefaultDepth(dpy, screen),
                                    ZPixmap, nullptr, info, width, height);
    if (!image) {
        delete info;
        shm_failed_ = true;
        return false;
    }
    // The image is created first, without data, because its bytes_per_line decides how large the
    // segment must be.
    info->shmid =
        shmget(IPC_PRIVATE, static_cast<std::size_t>(image->bytes_per_line) * image->height,
               IPC_CREAT | 0600);
    // A failed shmget is turned into the same -1 pointer that shmat returns on failure, so one
    // test below covers both.
    info->shmaddr = image->data = info->shmid >= 0
                                      ? static_cast<char*>(shmat(info->shmid, nullptr, 0))
                                      : reinterpret_cast<char*>(-1);
    if (info->shmaddr == reinterpret_cast<char*>(-1)) {
        if (info->shmid >= 0) shmctl(info->shmid, IPC_RMID, nullptr);
        // XDestroyImage also frees a non-null data pointer, and this one never came from the heap.
        image->data = nullptr;
        XDestroyImage(image);
        delete info;
        shm_failed_ = true;
        return false;
    }
    info->readOnly = False;
    const bool attached = XShmAttach(dpy, info);
    // The server must have processed the attach before the segment is marked for removal on the
    // next line.
    XSync(dpy, False);
    shmctl(info->shmid, IPC_RMID, nullptr);  // freed once both sides detach
    if (!attached) {
        shmdt(info->shmaddr);
        image->data = nullptr;
        XDestroyImage(image);
        delete info;
        shm_failed_ = true;
        return false;
    }
    // The members are filled only after every step has succeeded, so the failure paths above leave
    // both null.
    shm_image_ = image;
    shm_info_ = info;
    return true;
}

std::optional<ScreenImage> X11ScreenCapture::capture() {
    Display* dpy = static_cast<Display*>(display_);
    const int screen = DefaultScreen(dpy);
    const Window root = RootWindow(dpy, screen);
    const int width = DisplayWidth(dpy, screen);
    const int height = DisplayHeight(dpy, screen);
    if (prepare_shared_memory(width, height)) {
        XImage* image = static_cast<XImage*>(shm_image_);
        if (XShmGetImage(dpy, root, image, 0, 0, AllPlanes)) return rgb_from_ximage(image);
        // A failed read drops the segment for good and falls through to the plain request, so this
        // capture can still succeed.
        release_shared_memory();
        shm_failed_ = true;
    }
    XImage* image = XGetImage(dpy, root, 0, 0, static_cast<unsigned>(width),
                              static_cast<unsigned>(height), AllPlanes, ZPixmap);
    if (!image) return std::nullopt;
    ScreenImage out = rgb_from_ximage(image);
    XDestroyImage(image);
    return out;
}

}  // namespace kelmtor
