/*
 * Feeds the cursor's whole-pixel place to a DwellRest and sends a left click when that reports a
 * completed rest. While switched off, frames do not reach the rest.
 */
#include "pointer/dwell_click.h"

#include <cstdio>

namespace kelmtor {
namespace {

constexpr double kClickPause = 0.03;  // between the button's down and up, as a tap

}  // namespace

void DwellClick::set_settings(const DwellSettings& settings) {
    settings_ = settings;
    // A rest in progress goes on under the new time and radius; switching off clears it, so the
    // cursor must move again after switching on.
    rest_.set(settings_.seconds, settings_.radius);
    if (!settings_.on) reset();
}

void DwellClick::reset() {
    rest_.reset();
}

std::optional<std::pair<int, int>> DwellClick::resting_at() const {
    const auto at = rest_.resting_at();
    if (!at) return std::nullopt;
    return std::pair<int, int>(static_cast<int>(at->first), static_cast<int>(at->second));
}

bool DwellClick::update(std::optional<std::pair<int, int>> placed, bool other_click) {
    if (!settings_.on) return false;
    std::optional<DwellRest::Point> at;
    if (placed) at = DwellRest::Point(placed->first, placed->second);
    if (!rest_.update(at, other_click, clock_.monotonic_seconds())) return false;
    char rule[96];
    std::snprintf(rule, sizeof(rule), "Dwell Click: rested %.1f s within %d px", rest_.lasted(),
                  settings_.radius);
    // The rule is reported ahead of the button events it explains.
    action_controller_.fired_by("dwell_click", rule);
    action_controller_.left_click_down();
    // The caller waits out this pause between down and up.
    clock_.sleep_for(kClickPause);
    action_controller_.left_click_up();
    return true;
}

}  // namespace kelmtor
