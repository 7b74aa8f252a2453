#!/usr/bin/env bash
# The whole program with its window, on a private X display (Xvfb + openbox),
# fed a shared clip at the clip's own rate in place of the webcam: one hand,
# model complexity 1, target rate 30 a second (see below). Prints the figures of `kelmtor --stats` over the run as
# one table, memory after the first 10 s against the end, then the processor
# share in the vision worker's sleep mode (a picture without a hand: asleep
# after 20 s, measured over the next SLEEP_SECONDS).
#   bash bench/program_stats.sh [SECONDS] [CLIP]
#   SECONDS        of tracking, 60 by default (600 to watch memory over 10 minutes)
#   SLEEP_SECONDS  of sleep mode, 20 by default (0: no sleep-mode phase)
#   COMPLEXITY     the hand model's complexity, 1 by default
#   TARGET_FPS     the vision worker's target rate, 30 by default (the set-up
#                  chooses 15 on a machine with 4 cores or fewer)
set -euo pipefail
ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
BUILD=${KELMTOR_BUILD_DIR:-$ROOT/build}
SECONDS_TRACKING=${1:-60}
CLIP=$(realpath "${2:-$ROOT/../shared/testdata/hands/video/tfjs_asl_hand.25fps.mp4}")
SLEEP_SECONDS=${SLEEP_SECONDS:-20}
COMPLEXITY=${COMPLEXITY:-1}
TARGET_FPS=${TARGET_FPS:-30}
NO_HAND=$(realpath "$ROOT/../shared/testdata/hands/images/mps_grvideo_frame010.jpg")
export KELMTOR_RUNTIME_DIR=${KELMTOR_RUNTIME_DIR:-$ROOT/.cache}

# shellcheck source=../scripts/display.sh
source "$ROOT/scripts/display.sh"
WORK=$(mktemp -d)
trap 'stop_display; rm -rf "$WORK"' EXIT
start_display >/dev/null

# One run in a folder of its own (the program keeps its settings and logs
# beside itself): run SOURCE SECONDS OUTPUT
run() {
  local dir="$WORK/app-$(basename "$3")"
  mkdir -p "$dir"
  cp "$BUILD/bin/kelmtor" "$dir/"
  printf '[settings]\ntwo_hand_mode = 0\nmodel_complexity = %s\ntarget_fps = %s\n' \
    "$COMPLEXITY" "$TARGET_FPS" >"$dir/configfile.ini"
  "$dir/kelmtor" --source "$1" --stats >"$3" 2>"$3.err" &
  local pid=$!
  sleep "$2"
  kill -TERM "$pid"
  wait "$pid" || { echo "kelmtor ended with status $?" >&2; cat "$3.err" >&2; return 1; }
}

echo "kelmtor --stats: $(basename "$CLIP") for ${SECONDS_TRACKING} s on a private X display," \
  "complexity $COMPLEXITY, target $TARGET_FPS fps"
run "$CLIP" "$SECONDS_TRACKING" "$WORK/tracking"
grep '^stats: first' "$WORK/tracking" || echo "stats: no hand was tracked"
sed -n '/^stats over the run:/,$p' "$WORK/tracking" | tail -n +2
awk -F'memory ' '/^stats: camera/ { n++; mb = $2 + 0; if (n == 10) early = mb }
     END { if (n >= 10) printf "%-28s %7d MB after 10 s, %d MB at the end\n", "memory steady?", early, mb }' \
  "$WORK/tracking"

if [ "$SLEEP_SECONDS" -gt 0 ]; then
  run "$NO_HAND" $((22 + SLEEP_SECONDS)) "$WORK/asleep"
  awk -F'cpu ' '/^stats: camera/ { n++; if (n > 22) { sum += $2 + 0; k++ } }
       END { if (k) printf "%-28s %7.1f %% of one core (%d s in sleep mode)\n", "processor asleep", sum / k, k }' \
    "$WORK/asleep"
fi
