#pragma once

// The screen role of the desktop: its size, its monitors and a picture of it.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace kelmtor {

struct ScreenSize {
    int width = 0;
    int height = 0;
};

// A rectangle of the desktop in the pixels `set_cursor_pos` takes. Monitors
// left of or above the primary one may lie at negative coordinates.
struct ScreenRect {
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;

    bool operator==(const ScreenRect&) const = default;
};

// One monitor of the desktop.
struct Monitor {
    ScreenRect area;
    bool primary = false;
    std::string name;

    bool operator==(const Monitor&) const = default;
};

// Puts the primary monitor first and leaves it the only one flagged; with none
// flagged, the first one is the primary.
void put_primary_first(std::vector<Monitor>& monitors);

// A picture of the screen: rows of red, green, blue bytes.
struct ScreenImage {
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> rgb;
};

class DesktopScreen {
  public:
    virtual ~DesktopScreen() = default;

    virtual std::optional<ScreenSize> screen_size() = 0;
    // The monitors as the desktop lays them out now, the primary one first and
    // flagged; empty when the desktop cannot tell.
    virtual std::vector<Monitor> monitors() = 0;
    virtual std::optional<ScreenImage> capture_screen() = 0;
};

}  // namespace kelmtor
