#pragma once

// The session services of the desktop: the clipboard, a global hot key and
// the power request.

#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

namespace kelmtor {

// A picture for the clipboard in the encodings the desktops take: PNG bytes
// (X11) and a device-independent bitmap (Windows CF_DIB: the BMP file without
// its 14-byte file header).
struct ClipboardImage {
    std::vector<std::uint8_t> png;
    std::vector<std::uint8_t> dib;
};

enum class HotKeyStatus { registered, taken, failed };

class SessionServices {
  public:
    virtual ~SessionServices() = default;

    virtual bool set_clipboard_image(const ClipboardImage& image) = 0;
    // Registers Alt+H for the whole desktop on a thread of its own; `on_press`
    // runs on that thread once per press (holding the keys fires once).
    virtual HotKeyStatus register_hot_key(std::function<void()> on_press) = 0;
    virtual void unregister_hot_key() = 0;
    // Keeps the system and the display awake (true) or lets them sleep again.
    virtual bool keep_awake(bool on) = 0;
    // The key that types the letter or digit `code` ('A'..'Z', '0'..'9') in
    // the session's keyboard layout as it is now, as a Linux key code
    // (KEY_Z, ...): input devices without a keymap of their own type by the
    // session's. Empty where the session cannot tell, and for other codes.
    virtual std::optional<int> layout_key(int code) {
        (void)code;
        return std::nullopt;
    }
};

}  // namespace kelmtor
