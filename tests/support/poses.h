#pragma once

// The program's hand poses, built with HandBuilder, for gesture tests. Each
// returns a builder so a test can move, scale or turn the hand further.

#include "support/hand_builder.h"

namespace kelmtor::test::poses {

inline constexpr auto I = Finger::index;
inline constexpr auto M = Finger::middle;
inline constexpr auto R = Finger::ring;
inline constexpr auto P = Finger::pinky;

inline HandBuilder open_palm() {
    return HandBuilder();
}

inline HandBuilder fist() {
    return HandBuilder().fingers({I, M, R, P}, kCurled).thumb_tip_on(10, 11, 0.5, 0);
}

// Index and middle spread in a V, thumb tucked at the index base.
inline HandBuilder v_sign() {
    return HandBuilder()
        .fingers({R, P}, kCurled)
        .splay(I, -16)
        .splay(M, 4)
        .thumb_tip_on(5, 6, 0.5, 10);
}

// Index alone, thumb tucked against the middle finger.
inline HandBuilder pointer() {
    return HandBuilder().fingers({M, R, P}, kCurled).thumb_tip_on(10, 11, 0.5, 0);
}

// Index alone with the thumb held off the fingers: points without clicking.
inline HandBuilder pointing() {
    return pointer().thumb_tip_on(10, 11, 0.5, -120);
}

// Index and pinky stretched, thumb out: the Alt+Tab overlay pose.
inline HandBuilder spider_man() {
    return HandBuilder().fingers({M, R}, kCurled).thumb(80);
}

// The same with the thumb held on the middle finger: Horns, the quick switch.
inline HandBuilder horns() {
    return HandBuilder().fingers({M, R}, kCurled).thumb_tip_on(10, 11, 0.5, 0);
}

// Thumb and pinky out (the shaka): Shift, and scrolling with the pointer hand.
inline HandBuilder shaka() {
    return HandBuilder().fingers({I, M, R}, kCurled).thumb(80);
}

inline HandBuilder pinky_only() {
    return HandBuilder().fingers({I, M, R}, kCurled).thumb_tip_on(10, 11, 0.5, 0);
}

inline HandBuilder pinky_ring_v() {
    return HandBuilder()
        .fingers({I, M}, kCurled)
        .splay(R, -4)
        .splay(P, 30)
        .thumb_tip_on(10, 11, 0.5, 0);
}

// Thumb, index and middle out with index and middle together.
inline HandBuilder enter_ready() {
    return HandBuilder().fingers({R, P}, kCurled).splay(I, -3).splay(M, -3).thumb(80);
}

// Only the thumb out (also the thumbs-up of the d-pad when the hand lies sideways).
inline HandBuilder thumb_only() {
    return HandBuilder().fingers({I, M, R, P}, kCurled).thumb(80);
}

// Thumb far out, index and middle spread: arms the three-finger pinch.
inline HandBuilder three_finger_open() {
    return HandBuilder().fingers({R, P}, kCurled).splay(I, -25).splay(M, 15).thumb(90);
}

// Alt: thumb and index out in an L.
inline HandBuilder alt_l() {
    return HandBuilder().fingers({M, R, P}, kCurled).thumb(90);
}

// Middle, ring and pinky up, thumb on the index finger.
inline HandBuilder win() {
    return HandBuilder().fingers({I}, kCurled).thumb_tip_on(6, 7, 0.0, 0);
}

// Every finger out, middle and ring apart.
inline HandBuilder vulcan() {
    return HandBuilder().splay(I, -8).splay(M, -8).splay(R, 14).splay(P, 14).thumb(70);
}

// Middle, ring and pinky up with the thumb far off the index: media play/pause.
inline HandBuilder play_pause() {
    return win().thumb_tip_on(6, 7, 0.0, -70);
}

// Ring finger folded, thumb on it: brings the program's window back.
inline HandBuilder focus_toggle() {
    return HandBuilder().fingers({R}, kCurled).thumb_tip_on(14, 15, 0.5, 0);
}

// Ring finger folded, thumb out: Alt, Ctrl and Shift together.
inline HandBuilder alt_ctrl_shift() {
    return HandBuilder().fingers({R}, kCurled).thumb(80);
}

// Fingers half bent, thumb half bent beside them: no pose and no click at all.
inline HandBuilder relaxed() {
    return HandBuilder().fingers({I, M, R, P}, kHalf).thumb(50, 40);
}

}  // namespace kelmtor::test::poses
