#pragma once

#include <string>
#include <vector>

#include "platform/desktop.h"
#include "replay/footage_replay.h"

namespace kelmtor {

// How many frames of a piece of footage still have a hand after each step of
// the vision worker's way, against the hand tracker on its own: the tracker
// as `kelmtor-track --video` runs it (its own confidences, 0.5) on every frame
// cut to the screen's shape and mirrored; then the worker's tracker on the
// same frames, with the equalisation, the motion mask and the sharpening added
// one by one (every frame taken); then the whole worker as the program runs
// it (pacing, sleep mode, the person check).
struct HandStep {
    std::string name;
    long frames_taken = 0;  // the frames the step looked at
    long frames_with_hand = 0;
    long of_tools = 0;  // of them, frames on which the tool found a hand too
};

struct HandStepReport {
    long frames = 0;  // the footage's
    double fps = 0.0;
    int camera_width = 0, camera_height = 0;
    int crop_width = 0, crop_height = 0;
    std::vector<long> tool_frames;  // the frames on which the tool found a hand
    std::vector<HandStep> steps;    // the tool's first, the whole worker's last

    // The share of the tool's frames on which a step found a hand (1 without any).
    double share_of_tools(const HandStep& step) const;
};

// `options` gives the footage, the settings and the hand mode; its steps are
// set here. With `ends_only`, only the tool and the whole worker. Throws as
// the replay does; recorded hands have no steps to count.
HandStepReport count_hand_steps(const ReplayOptions& options, Desktop& desktop,
                                bool ends_only = false);

// The report as a table, one step a line.
std::string format_hand_steps(const HandStepReport& report);

}  // namespace kelmtor
