/*
 * Decides from one hand's landmarks which poses it holds. Distance and crossing helpers feed the
 * finger tests, and the pose, click and d-pad tests combine those with further distances. Limits
 * are ratios of lengths within the hand or reference pixel lengths scaled to it, so they follow
 * its size in the picture. Nothing is remembered between calls: click tests are told by the caller
 * whether the click is already held. Some poses overlap, so one hand can pass several tests and
 * the caller has to choose.
 */
#include "gestures/gesture_recognizer.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace kelmtor {
namespace {

// Landmark ids.
enum : int {
    // These numbers index the landmark map directly. After the wrist each finger takes four ids in
    // a row from base to tip, so the tips are 4, 8, 12, 16 and 20.
    kWrist = 0,
    kThumbCmc = 1,
    kThumbMcp = 2,
    kThumbIp = 3,
    kThumbTip = 4,
    kIndexMcp = 5,
    kIndexPip = 6,
    kIndexDip = 7,
    kIndexTip = 8,
    kMiddleMcp = 9,
    kMiddlePip = 10,
    kMiddleDip = 11,
    kMiddleTip = 12,
    kRingMcp = 13,
    kRingPip = 14,
    kRingDip = 15,
    kRingTip = 16,
    kPinkyMcp = 17,
    kPinkyPip = 18,
    kPinkyDip = 19,
    kPinkyTip = 20,
};

// Distance in the picture plane; depth plays no part, so a finger pointing at the camera measures
// short.
double d(const LandmarkMap& lm, int a, int b) {
    return std::hypot(static_cast<double>(lm[a].x - lm[b].x),
                      static_cast<double>(lm[a].y - lm[b].y));
}

double seg(const LandmarkMap& lm, int p, int a, int b) {
    return pt_to_segment(lm[p], lm[a], lm[b]);
}

bool crosses(const LandmarkMap& lm, int a1, int a2, int b1, int b2) {
    return segments_intersect(lm[a1], lm[a2], lm[b1], lm[b2]);
}

// Palm width W and knuckle spacing K.
double palm_width(const LandmarkMap& lm) {
    return d(lm, kIndexMcp, kPinkyMcp);
}
double knuckle_spacing(const LandmarkMap& lm) {
    return d(lm, kIndexMcp, kMiddleMcp);
}

// Tells on which side of the line from a to b the point c lies. Three points in a line give false.
bool ccw(Point2 a, Point2 b, Point2 c) {
    return (c.y - a.y) * (b.x - a.x) > (b.y - a.y) * (c.x - a.x);
}

// The distance at which the thumb counts as pinching the pinky tip, for the
// reference hand.
constexpr double kPinkyPinch = 65.0;

// A length threshold for this hand (GestureRecognizer::scaled).
double px(const LandmarkMap& lm, double reference_pixels) {
    return GestureRecognizer::scaled(lm, reference_pixels);
}

}  // namespace

double GestureRecognizer::hand_size(const LandmarkMap& lm) {
    // Palm length and width combined, such as 120 and 50 giving 130. No finger joint beyond the
    // knuckles takes part, so curling the fingers does not in itself change the size.
    return std::hypot(d(lm, kWrist, kMiddleMcp), d(lm, kIndexMcp, kPinkyMcp));
}

double pt_to_segment(Point2 p, Point2 a, Point2 b) {
    const double l2 = (b.x - a.x) * (b.x - a.x) + (b.y - a.y) * (b.y - a.y);
    // Both ends coincide, and the division below would be by zero.
    if (l2 == 0.0) return std::hypot(p.x - a.x, p.y - a.y);
    double t = ((p.x - a.x) * (b.x - a.x) + (p.y - a.y) * (b.y - a.y)) / l2;
    // Clamping keeps the nearest point on the segment. For p (5,3) and a segment from (0,0) to
    // (4,0), t is 1.25 and becomes 1, so the distance is taken to (4,0), about 3.16.
    t = std::clamp(t, 0.0, 1.0);
    return std::hypot(p.x - (a.x + t * (b.x - a.x)), p.y - (a.y + t * (b.y - a.y)));
}

bool segments_intersect(Point2 a1, Point2 a2, Point2 b1, Point2 b2) {
    // The segments cross when each one's ends lie on different sides of the other. Segments lying
    // along the same line give false even where they overlap.
    return ccw(a1, b1, b2) != ccw(a2, b1, b2) && ccw(a1, a2, b1) != ccw(a1, a2, b2);
}

// ---- finger states -------------------------------------------------------

bool GestureRecognizer::tip_past_pip(const LandmarkMap& lm, int tip, int pip, int mcp,
                                     double threshold) const {
    // The tip must be farther out than the middle joint both from the wrist and from the finger's
    // own knuckle. With a threshold of 1.2 and a joint 100 from the wrist and 40 from the knuckle,
    // the tip has to be beyond 120 and 48.
    return d(lm, tip, kWrist) > threshold * d(lm, pip, kWrist) &&
           d(lm, tip, mcp) > threshold * d(lm, pip, mcp);
}

bool GestureRecognizer::is_index_extended(const LandmarkMap& lm, double threshold) const {
    return tip_past_pip(lm, kIndexTip, kIndexPip, kIndexMcp, threshold);
}

bool GestureRecognizer::is_middle_extended(const LandmarkMap& lm, double threshold) const {
    return tip_past_pip(lm, kMiddleTip, kMiddlePip, kMiddleMcp, threshold);
}

bool GestureRecognizer::is_ring_extended(const LandmarkMap& lm, double threshold) const {
    return tip_past_pip(lm, kRingTip, kRingPip, kRingMcp, threshold);
}

bool GestureRecognizer::is_pinky_extended(const LandmarkMap& lm, double threshold) const {
    return tip_past_pip(lm, kPinkyTip, kPinkyPip, kPinkyMcp, threshold);
}

bool GestureRecognizer::is_fist(const LandmarkMap& lm) const {
    // All four tips must be nearer the wrist than their middle joints by a margin: with a joint at
    // 100, the tip must be under 95. The thumb is not looked at.
    return d(lm, kIndexTip, kWrist) < 0.95 * d(lm, kIndexPip, kWrist) &&
           d(lm, kMiddleTip, kWrist) < 0.95 * d(lm, kMiddlePip, kWrist) &&
           d(lm, kRingTip, kWrist) < 0.95 * d(lm, kRingPip, kWrist) &&
           d(lm, kPinkyTip, kWrist) < 0.95 * d(lm, kPinkyPip, kWrist);
}

bool GestureRecognizer::is_open_palm(const LandmarkMap& lm) const {
    return is_index_extended(lm) && is_middle_extended(lm) && is_ring_extended(lm) &&
           is_pinky_extended(lm);
}

bool GestureRecognizer::is_open_palm_spread(const LandmarkMap& lm) const {
    // Each gap between neighbouring tips is compared with the gap between the same fingers'
    // knuckles, so fingers held parallel do not count as spread.
    return is_open_palm(lm) && d(lm, kIndexTip, kMiddleTip) > 1.2 * d(lm, kIndexMcp, kMiddleMcp) &&
           d(lm, kMiddleTip, kRingTip) > 1.2 * d(lm, kMiddleMcp, kRingMcp) &&
           d(lm, kRingTip, kPinkyTip) > 1.2 * d(lm, kRingMcp, kPinkyMcp);
}

bool GestureRecognizer::is_thumb_extended(const LandmarkMap& lm) const {
    // Measured across the palm from the pinky knuckle: with a palm 100 wide, the thumb tip must be
    // more than 120 away. A folded thumb comes closer than that.
    return d(lm, kThumbTip, kPinkyMcp) > 1.2 * palm_width(lm);
}

bool GestureRecognizer::is_thumb_closed(const LandmarkMap& lm) const {
    return seg(lm, kThumbTip, kMiddlePip, kMiddleDip) < px(lm, 50);
}

// ---- static poses ----------------------------------------------------------

bool GestureRecognizer::is_v_sign(const LandmarkMap& lm) const {
    // Beyond the finger states, the tips must be apart (over 60 for a knuckle spacing of 40), and
    // the thumb must rest near the index finger's lowest bone. The pinky distance keeps a
    // right-click pinch, which also has index and middle extended, from passing as a V.
    return !is_thumb_extended(lm) && is_index_extended(lm) && is_middle_extended(lm) &&
           !is_ring_extended(lm) && !is_pinky_extended(lm) &&
           d(lm, kIndexTip, kMiddleTip) > 1.5 * knuckle_spacing(lm) &&
           d(lm, kThumbTip, kPinkyTip) >= px(lm, kPinkyPinch) &&
           seg(lm, kThumbTip, kIndexMcp, kIndexPip) < px(lm, 70.0);
}

bool GestureRecognizer::is_pinky_ring_v_sign(const LandmarkMap& lm) const {
    return !is_index_extended(lm) && !is_middle_extended(lm) && is_ring_extended(lm) &&
           is_pinky_extended(lm) && d(lm, kRingTip, kPinkyTip) > 1.5 * d(lm, kRingMcp, kPinkyMcp);
}

bool GestureRecognizer::is_pinky_only_extended(const LandmarkMap& lm) const {
    return !is_thumb_extended(lm) && !is_index_extended(lm) && !is_middle_extended(lm) &&
           !is_ring_extended(lm) && is_pinky_extended(lm);
}

bool GestureRecognizer::is_spider_man(const LandmarkMap& lm) const {
    // Picture y grows downward, so a wrist with the larger y is below the fingertips. The
    // upside-down pose reverses both comparisons, and a hand with one tip on each side of the
    // wrist's height is neither. The thumb is free in both.
    return is_index_extended(lm, kSpiderManExtension) && !is_middle_extended(lm) &&
           !is_ring_extended(lm) && is_pinky_extended(lm, kSpiderManExtension) &&
           lm[kWrist].y > lm[kIndexTip].y && lm[kWrist].y > lm[kPinkyTip].y;
}

bool GestureRecognizer::is_spider_man_upside_down(const LandmarkMap& lm) const {
    return is_index_extended(lm, kSpiderManExtension) && !is_middle_extended(lm) &&
           !is_ring_extended(lm) && is_pinky_extended(lm, kSpiderManExtension) &&
           lm[kWrist].y < lm[kIndexTip].y && lm[kWrist].y < lm[kPinkyTip].y;
}

bool GestureRecognizer::is_strict_pointer(const LandmarkMap& lm) const {
    return !is_thumb_extended(lm) && is_index_extended(lm) && !is_middle_extended(lm) &&
           !is_ring_extended(lm) && !is_pinky_extended(lm);
}

bool GestureRecognizer::is_app_focus_toggle_gesture(const LandmarkMap& lm) const {
    // The ring finger's own state is not asked for, since it bends by varying amounts to meet the
    // thumb; contact with its tip or the bone between its two upper joints decides.
    return is_index_extended(lm) && is_middle_extended(lm) && is_pinky_extended(lm) &&
           (d(lm, kThumbTip, kRingTip) < px(lm, 80) ||
            seg(lm, kThumbTip, kRingPip, kRingDip) < px(lm, 80));
}

bool GestureRecognizer::is_alt_modifier(const LandmarkMap& lm) const {
    // The thumb must also stand well away from the index tip, over 100 for a knuckle spacing of
    // 40, so a thumb lying along the finger does not count.
    return is_thumb_extended(lm) && is_index_extended(lm) && !is_middle_extended(lm) &&
           !is_ring_extended(lm) && !is_pinky_extended(lm) &&
           d(lm, kThumbTip, kIndexTip) > 2.5 * knuckle_spacing(lm);
}

bool GestureRecognizer::is_shift_modifier(const LandmarkMap& lm) const {
    return is_thumb_extended(lm) && !is_index_extended(lm) && !is_middle_extended(lm) &&
           !is_ring_extended(lm) && is_pinky_extended(lm) &&
           d(lm, kThumbTip, kPinkyTip) > 1.5 * palm_width(lm);
}

bool GestureRecognizer::is_alt_ctrl_modifier(const LandmarkMap& lm) const {
    // The enter-ready and three-finger-open poses use these same finger states with extra
    // distances, so a hand in either of them passes this test as well.
    return is_thumb_extended(lm) && is_index_extended(lm) && is_middle_extended(lm) &&
           !is_ring_extended(lm) && !is_pinky_extended(lm);
}

bool GestureRecognizer::is_alt_shift_modifier(const LandmarkMap& lm) const {
    return is_thumb_extended(lm) && is_index_extended(lm) && !is_middle_extended(lm) &&
           !is_ring_extended(lm) && is_pinky_extended(lm);
}

bool GestureRecognizer::is_ctrl_shift_modifier(const LandmarkMap& lm) const {
    // Only the thumb separates this from the Alt+Ctrl+Shift pose, so a thumb near its limit can
    // flip between the two.
    return !is_thumb_extended(lm) && is_index_extended(lm) && is_middle_extended(lm) &&
           !is_ring_extended(lm) && is_pinky_extended(lm);
}

bool GestureRecognizer::is_alt_ctrl_shift_modifier(const LandmarkMap& lm) const {
    return is_thumb_extended(lm) && is_index_extended(lm) && is_middle_extended(lm) &&
           !is_ring_extended(lm) && is_pinky_extended(lm);
}

bool GestureRecognizer::is_win_modifier(const LandmarkMap& lm) const {
    // The play/pause pose has the same finger states and a looser thumb limit, so one hand can
    // pass both tests.
    return !is_thumb_extended(lm) && !is_index_extended(lm) && is_middle_extended(lm) &&
           is_ring_extended(lm) && is_pinky_extended(lm) &&
           (d(lm, kThumbTip, kIndexTip) < px(lm, 60) || d(lm, kThumbTip, kIndexPip) < px(lm, 60));
}

bool GestureRecognizer::is_three_finger_open(const LandmarkMap& lm) const {
    const double w = palm_width(lm);
    // The 1.55 limit is stricter than the 1.2 of an extended thumb, so the thumb needs no test of
    // its own.
    return is_index_extended(lm) && is_middle_extended(lm) && !is_ring_extended(lm) &&
           !is_pinky_extended(lm) && d(lm, kIndexTip, kMiddleTip) > 0.9 * w &&
           d(lm, kThumbTip, kPinkyMcp) > 1.55 * w;
}

bool GestureRecognizer::is_three_finger_pinch(const LandmarkMap& lm) const {
    const double pinch = px(lm, 75);
    // All three pairs are tested because two close pairs do not bound the third: gaps of 70 and 70
    // could leave the outer tips 140 apart.
    return !is_ring_extended(lm) && !is_pinky_extended(lm) && d(lm, kThumbTip, kIndexTip) < pinch &&
           d(lm, kIndexTip, kMiddleTip) < pinch && d(lm, kMiddleTip, kThumbTip) < pinch;
}

bool GestureRecognizer::is_enter_ready_pose(const LandmarkMap& lm) const {
    // Index and middle held together, the opposite of the V's spread. Curling just these two
    // fingers leads to the curled pose below, and the two poses exclude each other.
    return is_thumb_extended(lm) && is_index_extended(lm) && is_middle_extended(lm) &&
           !is_ring_extended(lm) && !is_pinky_extended(lm) &&
           d(lm, kIndexTip, kMiddleTip) < 1.2 * knuckle_spacing(lm);
}

bool GestureRecognizer::is_enter_curled_pose(const LandmarkMap& lm) const {
    return is_thumb_extended(lm) && !is_index_extended(lm) && !is_middle_extended(lm) &&
           !is_ring_extended(lm) && !is_pinky_extended(lm);
}

bool GestureRecognizer::is_play_pause_gesture(const LandmarkMap& lm) const {
    return !is_index_extended(lm) && is_middle_extended(lm) && is_ring_extended(lm) &&
           is_pinky_extended(lm) &&
           (d(lm, kThumbTip, kIndexPip) < px(lm, 80) || d(lm, kThumbTip, kIndexMcp) < px(lm, 80));
}

bool GestureRecognizer::is_vulcan_salute(const LandmarkMap& lm) const {
    const double gap = d(lm, kMiddleTip, kRingTip);
    // The middle gap must beat both side gaps: with 20 between index and middle and 25 between
    // ring and pinky, it has to exceed 35.
    return is_thumb_extended(lm) && is_index_extended(lm) && is_middle_extended(lm) &&
           is_ring_extended(lm) && is_pinky_extended(lm) &&
           gap > 1.4 * d(lm, kIndexTip, kMiddleTip) && gap > 1.4 * d(lm, kRingTip, kPinkyTip);
}

// ---- clicks ----------------------------------------------------------------

bool GestureRecognizer::is_thumb_clicking(const LandmarkMap& lm, bool is_currently_clicked) const {
    // A held click gets a wider limit than a new one, so jitter around the limit does not release
    // and press it repeatedly. A thumb at a scaled distance of 60 keeps a click but does not start
    // one.
    const double threshold = px(lm, is_currently_clicked ? 70 : 50);
    // The crossing tests catch a thumb laid across the finger, whose tip may already be well past
    // the bone.
    const bool contact = std::min(seg(lm, kThumbTip, kMiddlePip, kMiddleDip),
                                  seg(lm, kThumbTip, kMiddleDip, kMiddleTip)) < threshold ||
                         crosses(lm, kThumbIp, kThumbTip, kMiddlePip, kMiddleDip) ||
                         crosses(lm, kThumbIp, kThumbTip, kMiddleDip, kMiddleTip);
    const bool pinches_pinky = d(lm, kThumbTip, kPinkyTip) < px(lm, kPinkyPinch);
    // A thumb near the pinky tip belongs to the right click, so it is ruled out here even when it
    // also touches the middle finger.
    return contact && !is_pinky_extended(lm, kClickPinkyExtension) && is_index_extended(lm) &&
           !pinches_pinky;
}

bool GestureRecognizer::is_double_click_gesture(const LandmarkMap& lm,
                                                bool is_currently_clicked) const {
    // A middle tip lower in the picture than its middle joint means the finger is bent down, and
    // the pose is refused before any contact is measured.
    if (lm[kMiddleTip].y > lm[kMiddlePip].y) return false;
    const double threshold = px(lm, is_currently_clicked ? 70 : 60);
    // Contact may be anywhere along the ring finger, from knuckle to tip.
    const double nearest =
        std::min({seg(lm, kThumbTip, kRingMcp, kRingPip), seg(lm, kThumbTip, kRingPip, kRingDip),
                  seg(lm, kThumbTip, kRingDip, kRingTip)});
    const bool contact = nearest < threshold ||
                         crosses(lm, kThumbIp, kThumbTip, kRingMcp, kRingPip) ||
                         crosses(lm, kThumbIp, kThumbTip, kRingPip, kRingDip) ||
                         crosses(lm, kThumbIp, kThumbTip, kRingDip, kRingTip);
    return contact && !is_pinky_extended(lm, kClickPinkyExtension) &&
           d(lm, kThumbTip, kPinkyTip) >= px(lm, kPinkyPinch);
}

bool GestureRecognizer::is_right_click_gesture(const LandmarkMap& lm,
                                               bool is_currently_clicked) const {
    // A held right click reaches out to the same pinky distance at which the other clicks give
    // way, so they cannot take over while it lasts.
    const double threshold = px(lm, is_currently_clicked ? kPinkyPinch : 50.0);
    if (d(lm, kThumbTip, kPinkyTip) >= threshold) return false;
    return is_index_extended(lm) && is_middle_extended(lm);
}

bool GestureRecognizer::is_thumb_index_clicking(const LandmarkMap& lm) const {
    // In a fist the thumb naturally lies near the curled index tip, so a fist is excluded.
    return d(lm, kThumbTip, kIndexTip) < px(lm, 60) && !is_fist(lm);
}

// ---- d-pad -----------------------------------------------------------------

bool GestureRecognizer::is_dpad_pose(const LandmarkMap& lm) const {
    const double tx = lm[kThumbIp].x - lm[kThumbMcp].x;
    const double ty = lm[kThumbIp].y - lm[kThumbMcp].y;
    // This px and py are the vector from the thumb's base to the index knuckle; within this method
    // px hides the scaling helper.
    const double px = lm[kIndexMcp].x - lm[kThumbCmc].x;
    const double py = lm[kIndexMcp].y - lm[kThumbCmc].y;
    const double lengths = std::hypot(tx, ty) * std::hypot(px, py);
    // Stays 0 when either vector has no length, which fails the 35 degree test below and so
    // refuses the pose.
    double angle = 0.0;
    if (lengths > 0.0) {
        // Rounding can push the cosine slightly past 1, for which acos gives no number.
        const double cosine = std::clamp((tx * px + ty * py) / lengths, -1.0, 1.0);
        angle = std::acos(cosine) * 180.0 / std::numbers::pi;
    }
    const bool thumb_out = angle > 35.0 && d(lm, kThumbTip, kIndexMcp) > 1.0 * palm_width(lm);
    return thumb_out && !is_index_extended(lm) && !is_middle_extended(lm) &&
           !is_ring_extended(lm) && !is_pinky_extended(lm);
}

std::optional<std::string_view> GestureRecognizer::dpad_sector(const LandmarkMap& lm) const {
    constexpr double kSector = 0.577;  // tan 30 degrees
    const double dx = std::abs(static_cast<double>(lm[kIndexMcp].x - lm[kThumbCmc].x));
    const double dy = std::abs(static_cast<double>(lm[kIndexMcp].y - lm[kThumbCmc].y));
    // The palm edge is within 30 degrees of upright, so the thumb can point sideways: dx 20 and dy
    // 100 pass, as 20 is under 57.7. The side is read from the thumb tip against the middle
    // knuckle, in picture coordinates.
    if (dx < kSector * dy) return lm[kThumbTip].x < lm[kMiddleMcp].x ? "LEFT" : "RIGHT";
    if (dy < kSector * dx) return lm[kThumbTip].y < lm[kMiddleMcp].y ? "UP" : "DOWN";
    // A slanting edge gives no direction: with dx and dy both 50, neither is under 28.85. This
    // dead band keeps the answer from jumping between the two axes.
    return std::nullopt;
}

std::optional<std::string_view> GestureRecognizer::get_dpad_direction(const LandmarkMap& lm) const {
    // The sector alone does not check the pose and would give a direction for almost any hand, so
    // the pose is tested first.
    if (!is_dpad_pose(lm)) return std::nullopt;
    return dpad_sector(lm);
}

}  // namespace kelmtor
