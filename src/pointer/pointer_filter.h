#pragma once

#include <optional>
#include <utility>

#include "platform/desktop.h"
#include "pointer/one_euro_filter.h"
#include "vision/landmark_map.h"

namespace kelmtor {

// How the cursor is drawn from the fingertip.
struct PointerFilterSettings {
    // The One Euro filters' parameters (hertz; hertz per screen pixel a second).
    double min_cutoff = 0.3;
    double beta = 0.03;
    double d_cutoff = 1.0;
    // The precision aid's strength, 0 (off) to 0.9: the share of the hand's
    // motion the cursor leaves out when the hand comes almost to a stop.
    double precision = 0.6;
    // Whole pixels are held until the filtered place has left them by more
    // than this (pixels; 0: plain rounding).
    double hold = 0.8;
};

// Turns where the fingertip maps on the screen, frame by frame, into the
// cursor's place: a One Euro filter per axis takes the tracker's noise out
// while it follows a moving hand closely; the precision aid lowers the gain
// as the hand slows to a near stop, so that the last few pixels towards a
// small target take a larger move of the hand; and the result is held on its
// whole pixel until it has clearly left it, so that a still cursor does not
// flicker between two.
//
// The aid leaves the cursor short of (or past) where the fingertip maps; that
// difference is made up while the hand moves faster again, at most half as
// fast as the hand moves (the cursor never runs ahead of the hand or stands
// still while it moves), and it shrinks as the fingertip nears an edge of the
// area, so that every edge can still be reached. It never exceeds a 20th of
// the area's width.
class PointerFilter {
  public:
    explicit PointerFilter(PointerFilterSettings settings = {}) : settings_(settings) {}

    void set_settings(const PointerFilterSettings& settings) { settings_ = settings; }
    const PointerFilterSettings& settings() const { return settings_; }

    // Forgets the hand: the next sample places the cursor where it maps.
    void reset();
    bool running() const { return x_.has_value(); }

    // One sample: where the fingertip maps (screen pixels) at time `t`
    // (seconds, a monotonic clock). Returns the cursor's place, inside `area`.
    std::pair<int, int> place(double t, PrecisePoint target, const ScreenRect& area);

    // The gain of the last sample (1: the cursor moved with the hand) and
    // how far the cursor stands from where the hand maps (pixels).
    double gain() const { return gain_; }
    PrecisePoint offset() const { return offset_; }

    // The speeds (area widths a second) below which the aid is at its full
    // strength and above which it is off.
    static constexpr double kAidFull = 1.0 / 96;
    static constexpr double kAidNone = 1.0 / 24;

  private:
    PointerFilterSettings settings_;
    std::optional<OneEuroFilter> x_, y_;
    PrecisePoint filtered_;  // the filters' last output
    double t_ = 0;
    double speed_ = 0;     // of the filtered place, area widths a second
    PrecisePoint offset_;  // the cursor's place less the filtered place
    std::pair<int, int> shown_{0, 0};
    double gain_ = 1;
};

}  // namespace kelmtor
