#!/usr/bin/env bash
# How steady the cursor stands while the hand does: makes footage of a hand
# held still (frame 140 of the finger-spelling clip, a raised index finger,
# scaled to 720 pixels high on a plain 1280x720 background, sliding in over the
# first second, then still with fresh webcam-like sensor noise in every frame)
# and replays it with the program's own settings on a 1920x1080 screen. Prints
# the replay's summary; its "cursor jitter at rest" line is the figure.
#   bash bench/cursor_jitter.sh [SECONDS_STILL]
# The footage is made in a temporary folder and removed afterwards.
set -euo pipefail
ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
BUILD=${KELMTOR_BUILD_DIR:-$ROOT/build}
STILL=${1:-10}
CLIP=$ROOT/../shared/testdata/hands/video/tfjs_asl_hand.25fps.mp4
WORK=$(mktemp -d)
trap 'rm -rf "$WORK"' EXIT
"$BUILD/bin/kelmtor-steady-footage" "$CLIP" 140 "$WORK/steady.avi" "$STILL"
"$BUILD/bin/kelmtor-replay" --screen 1920x1080 "$WORK/steady.avi" 2>/dev/null |
  sed -n '/^-- summary --/,$p'
