#pragma once

#include <cstdint>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace kelmtor {

// Owns the X11 clipboard while the program has put a picture there: on X11 a
// picture stays on the clipboard only while its owner runs and answers other
// programs' requests, so this answers them (as PNG) on a thread of its own.
class X11ClipboardOwner {
  public:
    X11ClipboardOwner() = default;
    ~X11ClipboardOwner();
    X11ClipboardOwner(const X11ClipboardOwner&) = delete;
    X11ClipboardOwner& operator=(const X11ClipboardOwner&) = delete;

    // Puts the PNG on the clipboard; false when the display or the picture will not do.
    bool offer_png(const std::string& display_name, std::vector<std::uint8_t> png);

  private:
    bool start(const std::string& display_name);
    void run();

    void* display_ = nullptr;  // Display*
    unsigned long window_ = 0;
    int wake_[2] = {-1, -1};
    std::thread thread_;
    std::mutex mutex_;
    std::vector<std::uint8_t> png_;
    bool claim_ = false;
};

}  // namespace kelmtor
