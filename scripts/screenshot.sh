#!/usr/bin/env bash
# Makes docs/kelmtor-window.png: kelmtor tracking a real hand from the shared
# footage, with the camera picture on, under a private X display.
#   bash scripts/screenshot.sh [SECONDS-INTO-THE-CLIP]
set -euo pipefail
ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
BUILD=${KELMTOR_BUILD_DIR:-$ROOT/build}
CLIP=$ROOT/../shared/testdata/hands/video/tfjs_asl_hand.25fps.mp4
WAIT=${1:-6}
"$ROOT/scripts/setup.sh"
"$ROOT/scripts/build.sh" >/dev/null

source "$ROOT/scripts/display.sh"
WORK=$(mktemp -d)
cleanup() {
  if [ -n "${APP:-}" ]; then kill "$APP" 2>/dev/null || true; wait "$APP" 2>/dev/null || true; fi
  stop_display
  rm -rf "$WORK"
}
trap cleanup EXIT
start_display >/dev/null

# A private application folder: the picture's settings never touch the user's.
cp "$BUILD/bin/kelmtor" "$WORK/"
cp "$ROOT/assets/"* "$WORK/"
printf '[settings]\nbg_video = 1\nshow_console = 1\ntwo_hand_mode = 0\n' >"$WORK/configfile.ini"
KELMTOR_RUNTIME_DIR="$ROOT/.cache" "$WORK/kelmtor" --source "$CLIP" >"$WORK/out.txt" 2>&1 &
APP=$!
sleep "$WAIT"
# The window: centred, its bottom 65 pixels above the screen's bottom edge.
geometry=$(xwininfo -name "Kelmtor Gesture Controller" | awk '/Absolute upper-left X/{x=$NF} /Absolute upper-left Y/{y=$NF} /Width/{w=$NF} /Height/{h=$NF} END{print x, y, w, h}')
mkdir -p "$ROOT/docs"
"$BUILD/bin/kelmtor_screen_capture" "$ROOT/docs/kelmtor-window.png" $geometry
echo "screenshot: docs/kelmtor-window.png ($geometry)"
