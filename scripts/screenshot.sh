#!/usr/bin/env bash
# Makes the README's pictures of kelmtor tracking a real hand from the shared
# footage (light: a pale wall and bright skin), with the camera picture on,
# under a private X display:
#   bash scripts/screenshot.sh [SECONDS-INTO-THE-CLIP]            docs/kelmtor-window.png,
#     in practice mode (the arrow where the pointer would be)
#   bash scripts/screenshot.sh training [SECONDS-INTO-THE-CLIP]   docs/kelmtor-training.png,
#     training mode's checklist with a few gestures done
#   bash scripts/screenshot.sh gestures                           docs/kelmtor-gestures.png,
#     the settings dialog's "Gestures" page, Esc switched off and paste rebound
#   bash scripts/screenshot.sh settings                           docs/kelmtor-settings.png,
#     the settings dialog's first page, the dwell click switched on
#   bash scripts/screenshot.sh help                               docs/kelmtor-help.png,
#     the help window ("r"), the dwell click switched on
#   bash scripts/screenshot.sh dwell [SECONDS]                     docs/kelmtor-dwell.png,
#     the dwell click's ring over a hand held still (the footage of
#     bench/cursor_jitter.sh), in practice mode
set -euo pipefail
ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
BUILD=${KELMTOR_BUILD_DIR:-$ROOT/build}
CLIP=$ROOT/../shared/testdata/hands/video/tfjs_asl_hand.25fps.mp4
PICTURE=kelmtor-window.png
SETTINGS='[settings]\nbg_video = 1\nshow_console = 1\ntwo_hand_mode = 0\n'
OPTIONS=(--practice)
if [ "${1:-}" = training ]; then
  shift
  PICTURE=kelmtor-training.png
  SETTINGS='[settings]\nbg_video = 1\nshow_console = 0\ntwo_hand_mode = 0\ntraining_mode = 1\n'
  OPTIONS=()
elif [ "${1:-}" = gestures ]; then
  shift
  PICTURE=kelmtor-gestures.png
  SETTINGS='[settings]\nbg_video = 1\n\n[gestures]\nescape = off\npaste = ctrl+shift+v\n'
elif [ "${1:-}" = settings ]; then
  shift
  PICTURE=kelmtor-settings.png
  SETTINGS='[settings]\nbg_video = 1\ndwell_click = 1\n'
elif [ "${1:-}" = help ]; then
  shift
  PICTURE=kelmtor-help.png
  SETTINGS='[settings]\nbg_video = 1\ndwell_click = 1\n'
elif [ "${1:-}" = dwell ]; then
  shift
  PICTURE=kelmtor-dwell.png
  SETTINGS='[settings]\nbg_video = 1\nshow_console = 1\ntwo_hand_mode = 0\ndwell_click = 1\ndwell_seconds = 4\n'
  set -- "${1:-4.5}"
fi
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
cp "$ROOT/assets/K-logo-glass.png" "$ROOT/assets/kelmtor.ico" "$WORK/"
printf "$SETTINGS" >"$WORK/configfile.ini"
# Some gestures practised before (white on the checklist); the clip ticks off more.
printf '{"Open Palm": 1767225600.0, "Pinky-Ring V (Copy)": 1767225601.0, "DPad (UP)": 1767225602.0}' \
  >"$WORK/training_progress.json"
if [ "$PICTURE" = kelmtor-dwell.png ]; then
  # A hand that slides in and holds still: the dwell click's ring fills.
  "$BUILD/bin/kelmtor-steady-footage" "$CLIP" 140 "$WORK/steady.avi" 20 >/dev/null
  CLIP=$WORK/steady.avi
fi
KELMTOR_RUNTIME_DIR="$ROOT/.cache" "$WORK/kelmtor" "${OPTIONS[@]}" --source "$CLIP" >"$WORK/out.txt" 2>&1 &
APP=$!
sleep "$WAIT"
NAME="Kelmtor Gesture Controller"
if [ "$PICTURE" = kelmtor-gestures.png ] || [ "$PICTURE" = kelmtor-settings.png ]; then
  # "s" opens the settings; Ctrl+Tab turns to their second page.
  "$BUILD/bin/kelmtor_press_key" s
  sleep 1.5
  if [ "$PICTURE" = kelmtor-gestures.png ]; then
    "$BUILD/bin/kelmtor_press_key" Tab Control_L
    sleep 1
  fi
  NAME=Settings
elif [ "$PICTURE" = kelmtor-help.png ]; then
  "$BUILD/bin/kelmtor_press_key" r
  sleep 1.5
  NAME="Training - Gestures & Shortcuts"
fi
# The window (centred, its bottom 65 pixels above the screen's bottom edge) or the dialog.
geometry=$(xwininfo -name "$NAME" | awk '/Absolute upper-left X/{x=$NF} /Absolute upper-left Y/{y=$NF} /Width/{w=$NF} /Height/{h=$NF} END{print x, y, w, h}')
mkdir -p "$ROOT/docs"
"$BUILD/bin/kelmtor_screen_capture" "$ROOT/docs/$PICTURE" $geometry
echo "screenshot: docs/$PICTURE ($geometry)"
