#!/usr/bin/env bash
# Makes webcam-like footage from the shared clips into a folder: each clip as
# a 640x480 and a 1280x720 webcam would take it (30 frames a second, a soft
# lens, sensor noise, Motion-JPEG compression), out of focus, in dim light and
# against a backlight (`kelmtor-webcam-footage`). The same footage on every run.
#   bash bench/webcam_footage.sh FOLDER
set -euo pipefail
ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
BUILD=${KELMTOR_BUILD_DIR:-$ROOT/build}
VIDEO=$ROOT/../shared/testdata/hands/video
OUT=${1:?usage: bash bench/webcam_footage.sh FOLDER}
mkdir -p "$OUT"
make() {  # CLIP NAME KIND...
  local clip=$1 name=$2; shift 2
  for kind in "$@"; do
    "$BUILD/bin/kelmtor-webcam-footage" "$VIDEO/$clip" "$kind" "$OUT/${name}_$kind.avi"
  done
}
make tfjs_asl_hand.25fps.mp4 spelling vga hd defocused dim backlit
make mps_open_palm_640x360.mp4 palm vga hd defocused dim backlit
for word in book milk bird please; do
  make "webcam_asl_$word.mkv" "$word" hd defocused dim backlit
done
