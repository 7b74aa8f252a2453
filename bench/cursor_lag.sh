#!/usr/bin/env bash
# How closely the cursor follows a moving hand and how it comes to rest: makes
# footage of a hand (frame 140 of the finger-spelling clip, a raised index
# finger, on a plain 1280x720 background as bench/cursor_jitter.sh has it)
# moving sideways at steady speeds from slow to fast, each move followed by a
# rest, then stopping slowly at one target again and again; every frame with
# the motion blur of a 1/60 s exposure and fresh webcam-like sensor noise. It
# replays the footage on a 1920x1080 screen three times: with the first-run
# settings, with the precision aid off (precision_aid = 0) and with the classic
# pointer (pointer_filter = classic: the tracker's smoothed landmarks and the
# first filter tuning), and prints for each, per move, the lag, the overshoot
# after the stop and the settle time to within 2 px, then the jitter at rest
# and the endpoint spread of the stops at the target.
#   bash bench/cursor_lag.sh
# LANDMARKS=1 takes the hands from `kelmtor-track --video` instead of the
# program's own tracking (quicker, and the same hands for every setting).
# The footage is made in a temporary folder and removed afterwards.
set -euo pipefail
ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
BUILD=${KELMTOR_BUILD_DIR:-$ROOT/build}
CLIP=$ROOT/../shared/testdata/hands/video/tfjs_asl_hand.25fps.mp4
WORK=$(mktemp -d)
trap 'rm -rf "$WORK"' EXIT
"$BUILD/bin/kelmtor-moving-footage" "$CLIP" 140 "$WORK/moving.avi" "$WORK/plan.json"
HANDS=()
if [ "${LANDMARKS:-0}" = 1 ]; then
  "$BUILD/bin/kelmtor-track" --video --max-hands 1 --min-detection-confidence 0.6 \
    --min-tracking-confidence 0.6 "$WORK/moving.avi" >"$WORK/hands.json" 2>/dev/null
  HANDS=(--landmarks "$WORK/hands.json")
fi
printf '[settings]\nprecision_aid = 0\n' >"$WORK/no-aid.ini"
printf '[settings]\npointer_filter = classic\n' >"$WORK/classic.ini"
"$BUILD/bin/kelmtor-cursor-lag" "$WORK/moving.avi" "$WORK/plan.json" "${HANDS[@]}" 2>/dev/null
"$BUILD/bin/kelmtor-cursor-lag" "$WORK/moving.avi" "$WORK/plan.json" "${HANDS[@]}" \
  --config "$WORK/no-aid.ini" --label "precision aid off" 2>/dev/null
"$BUILD/bin/kelmtor-cursor-lag" "$WORK/moving.avi" "$WORK/plan.json" "${HANDS[@]}" \
  --config "$WORK/classic.ini" --label "classic pointer (as before)" 2>/dev/null
