#pragma once

#include <optional>
#include <utility>

#include "actions/action_controller.h"
#include "core/clock.h"
#include "pointer/dwell_rest.h"

namespace kelmtor {

// Clicking without a pinch, for those who cannot: the cursor resting within
// `radius` pixels for `seconds` clicks once where it rests.
struct DwellSettings {
    bool on = false;
    double seconds = 1.0;
    int radius = 12;
};

// The dwell click, once per frame of the pointer hand, after the motion: a
// dwell begins where the cursor comes to rest and is cancelled by the cursor
// moving out of the radius, by a frame that does not place the cursor (a pose
// that freezes it, a thumb click, a lost hand) or by another click. After a
// click, or when a hand comes into view, the cursor must first move out of
// the radius before a dwell begins, so that a hand at rest clicks only once.
class DwellClick {
  public:
    DwellClick(ActionController& action_controller, Clock& clock)
        : action_controller_(action_controller), clock_(clock) {}

    void set_settings(const DwellSettings& settings);
    const DwellSettings& settings() const { return settings_; }

    // One frame: where the cursor was placed (nothing: not placed), and
    // whether a click of another kind is in progress. True when it clicked.
    bool update(std::optional<std::pair<int, int>> placed, bool other_click);
    // The hand is gone: what it rested on counts no more.
    void reset();

    // How far the running dwell has come (0 to 1), and where the cursor rests.
    std::optional<double> progress() const {
        return settings_.on ? rest_.progress() : std::nullopt;
    }
    std::optional<std::pair<int, int>> resting_at() const;
    // Whether a dwell may begin (the cursor has moved since the last click).
    bool armed() const { return rest_.armed(); }

  private:
    ActionController& action_controller_;
    Clock& clock_;
    DwellSettings settings_;
    DwellRest rest_;
};

}  // namespace kelmtor
