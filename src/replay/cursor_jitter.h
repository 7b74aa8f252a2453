#pragma once

#include <optional>
#include <utility>
#include <vector>

#include "vision/landmark_map.h"

namespace kelmtor {

// How steady the cursor is while the hand is: the cursor's move (screen pixels)
// between two consecutive frames that both placed it, counted only where the
// pointer hand's fingertip moved less than 2 display-frame pixels between them.
// Frames in which nothing placed the cursor (no pointer hand, a frozen or
// clicking hand) are no samples: a cursor that is not driven is not steady.
class CursorJitter {
  public:
    // A frame that placed the cursor: the fingertip as the dispatcher saw it
    // and where the cursor stands now.
    struct Placement {
        LandmarkPoint fingertip;
        std::pair<int, int> cursor;
    };

    // One frame; nothing when it did not place the cursor.
    void frame(const std::optional<Placement>& placement);

    long samples() const { return static_cast<long>(moves_.size()); }
    // The move below which the fraction `p` (0..1) of the samples lie,
    // interpolated; nothing without samples.
    std::optional<double> percentile(double p) const;

    static constexpr double kRestPixels = 2.0;

  private:
    std::optional<Placement> last_;
    std::vector<double> moves_;
};

}  // namespace kelmtor
