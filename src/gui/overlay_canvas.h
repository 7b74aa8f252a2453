#pragma once

#include <QFont>
#include <array>
#include <opencv2/core.hpp>
#include <optional>
#include <string>
#include <vector>

#include "gestures/gesture_state_machine.h"
#include "vision/hand_results.h"

namespace kelmtor {

// What the mini status overlay shows while the main window is hidden: close-ups
// of the tracked hands cut from the rendered display frame (one slot, or a left
// and a right slot in two-hand mode), a status bar with the tracking state and
// the held modifiers, a line in the trackpad frame's colour, the light square
// and, in bad light, a warning.
struct OverlayState {
    bool two_hand_mode = false;
    bool track_flag = true;
    ModifierSet active_modifiers;
    std::optional<std::array<int, 3>> light_colour;
    int light_score = -1;
    std::vector<std::string> light_issues;
    // Why the hands wait ("paused: mouse in use"): the status bar says so.
    std::optional<std::string> paused;
};

class OverlayCanvas {
  public:
    static constexpr int kHeight = 240;
    static constexpr int kSlot = 180;
    static constexpr int kBar = 18;
    // The light warning's blue, light enough to read on the dark bar.
    static constexpr std::array<int, 3> kWarningColour{120, 120, 255};

    explicit OverlayCanvas(QFont font);

    // The RGB canvas (180 or 360 by 240).
    cv::Mat draw(const cv::Mat& rendered, const std::optional<HandResults>& results,
                 const std::array<int, 3>& frame_colour, const OverlayState& state) const;

    static std::string mode_text(bool track_flag, const ModifierSet& modifiers,
                                 const std::optional<std::string>& paused = std::nullopt);
    // "LIGHTING POOR!", "LIGHTING SUBOPTIMAL" or empty.
    static std::string light_warning(int score, const std::vector<std::string>& issues);

  private:
    QFont font_;
};

}  // namespace kelmtor
