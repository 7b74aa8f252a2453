#!/usr/bin/env bash
# How often the program acts on natural hand motion, against the deliberate
# gestures it must still act on (`kelmtor-gesture-actions`): the shared clips
# (people signing before a webcam, a hand finger-spelling, a palm turning)
# and webcam-like footage made from them (bench/webcam_footage.sh), replayed
# with the first-run settings and with every guard switched off
# (bench/every_hand_acts.ini); then every gesture of the training checklist
# performed as the help describes.
#   bash bench/gesture_actions.sh [FOOTAGE_DIR]   # keeps the footage there when given
set -euo pipefail
ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
BUILD=${KELMTOR_BUILD_DIR:-$ROOT/build}
VIDEO=$ROOT/../shared/testdata/hands/video
if [ $# -ge 1 ]; then
  WORK=$1
  mkdir -p "$WORK"
else
  WORK=$(mktemp -d)
  trap 'rm -rf "$WORK"' EXIT
fi
[ -n "$(ls "$WORK"/*.avi 2>/dev/null)" ] || bash "$ROOT/bench/webcam_footage.sh" "$WORK" >/dev/null
footage=("$VIDEO"/webcam_asl_*.mkv "$VIDEO"/tfjs_asl_hand.25fps.mp4 "$VIDEO"/mps_open_palm_640x360.mp4
         "$WORK"/*.avi)
echo "=== with the first-run settings"
"$BUILD/bin/kelmtor-gesture-actions" "${footage[@]}" 2>/dev/null || true
echo "=== with every guard switched off"
"$BUILD/bin/kelmtor-gesture-actions" --config "$ROOT/bench/every_hand_acts.ini" "${footage[@]}" \
  2>/dev/null || true
