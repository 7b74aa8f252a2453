#pragma once

#include <atomic>
#include <memory>
#include <string>
#include <vector>

namespace kelmtor {

// The steps of a pass that can cost hands, all taken in the program; the
// replay's hand-step count leaves them out one by one to see what each costs.
struct PassSteps {
    bool equalise = true;     // the luma's contrast
    bool motion_mask = true;  // new hands only where something moves
    bool sharpen = true;      // when the light analysis says blurry
    bool pace = true;         // the target frame rate and sleep mode
};

// What the vision worker reads of the main window on every pass. The window
// replaces it as a whole; the worker reads it without waiting.
struct VisionSettings {
    int crop_x = 0;
    int crop_y = 0;
    int crop_w = 640;
    int crop_h = 480;
    int disp_w = 640;
    int disp_h = 480;
    bool track_flag = true;
    bool two_hand_mode = true;
    bool show_raw_camera = false;
    std::vector<std::string> current_light_issues;
    PassSteps steps;
};

class VisionSettingsStore {
  public:
    VisionSettingsStore() : current_(std::make_shared<const VisionSettings>()) {}
    std::shared_ptr<const VisionSettings> get() const { return current_.load(); }
    void set(VisionSettings settings) {
        current_.store(std::make_shared<const VisionSettings>(std::move(settings)));
    }
    // Copies, changes and publishes the settings.
    template <typename Change>
    void update(Change change) {
        VisionSettings next = *get();
        change(next);
        set(std::move(next));
    }

  private:
    std::atomic<std::shared_ptr<const VisionSettings>> current_;
};

struct CropRect {
    int x = 0;
    int y = 0;
    int w = 0;
    int h = 0;
    friend bool operator==(const CropRect&, const CropRect&) = default;
};

// The centred part of a camera frame that has the screen's aspect ratio.
inline CropRect centred_crop(int width, int height, int screen_width, int screen_height) {
    const double target = static_cast<double>(screen_width) / screen_height;
    const double frame = static_cast<double>(width) / height;
    if (frame > target) {
        const int w = static_cast<int>(height * target);
        return {(width - w) / 2, 0, w, height};
    }
    const int h = static_cast<int>(width / target);
    return {0, (height - h) / 2, width, h};
}

}  // namespace kelmtor
