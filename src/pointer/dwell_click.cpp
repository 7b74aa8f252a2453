#include "pointer/dwell_click.h"

#include <algorithm>
#include <cstdio>

namespace kelmtor {
namespace {

constexpr double kClickPause = 0.03;  // between the button's down and up, as a tap

}  // namespace

void DwellClick::set_settings(const DwellSettings& settings) {
    settings_ = settings;
    if (!settings_.on) reset();
}

void DwellClick::reset() {
    armed_ = false;
    origin_.reset();
    anchor_.reset();
}

bool DwellClick::within(std::pair<int, int> a, std::pair<int, int> b) const {
    const long dx = a.first - b.first, dy = a.second - b.second;
    return dx * dx + dy * dy <= 1L * settings_.radius * settings_.radius;
}

std::optional<double> DwellClick::progress() const {
    if (!settings_.on || !armed_ || !anchor_) return std::nullopt;
    return std::clamp((now_ - since_) / std::max(settings_.seconds, 1e-9), 0.0, 1.0);
}

bool DwellClick::update(std::optional<std::pair<int, int>> placed, bool other_click) {
    if (!settings_.on) return false;
    now_ = clock_.monotonic_seconds();
    if (other_click || !placed) {
        // Another click is a click: the cursor must move before a dwell.
        if (other_click) {
            armed_ = false;
            origin_ = placed ? placed : anchor_;
        }
        anchor_.reset();
        return false;
    }
    if (!armed_) {
        if (!origin_) origin_ = placed;
        if (within(*placed, *origin_)) return false;
        armed_ = true;
    }
    if (!anchor_ || !within(*placed, *anchor_)) {
        anchor_ = placed;
        since_ = now_;
        return false;
    }
    if (now_ - since_ < settings_.seconds) return false;
    char rule[96];
    std::snprintf(rule, sizeof(rule), "Dwell Click: rested %.1f s within %d px", now_ - since_,
                  settings_.radius);
    action_controller_.fired_by("dwell_click", rule);
    action_controller_.left_click_down();
    clock_.sleep_for(kClickPause);
    action_controller_.left_click_up();
    armed_ = false;
    origin_ = anchor_;
    anchor_.reset();
    return true;
}

}  // namespace kelmtor
