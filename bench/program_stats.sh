#!/usr/bin/env bash
# The whole program with its window, on a private X display (Xvfb + openbox),
# fed a shared clip in real time in place of the webcam: one hand, model
# complexity 1, target rate 30 a second (see below). Prints the figures of
# `kelmtor --stats` over the run as one table, memory after the first 10 s
# against the end, then the processor share in the vision worker's sleep mode
# (a picture without a hand: asleep after 20 s, measured over the next
# SLEEP_SECONDS). The hand landmark model alone is timed by kelmtor-bench
# before and after the tracking run, so that the last line compares the
# program with the model on the same machine at the same time:
#   tracking N % = R x the landmark model's M %; asleep S %; memory up to X MB
# N is the program's processor share while tracking (one core = 100 %, the
# first 5 seconds left out), M the model's processor time per frame times the
# frames read per second.
#   bash bench/program_stats.sh [SECONDS] [CLIP]
#   SECONDS        of tracking, 60 by default (600 to watch memory over 10 minutes)
#   SLEEP_SECONDS  of sleep mode, 20 by default (0: no sleep-mode phase)
#   COMPLEXITY     the hand model's complexity, 1 by default
#   TARGET_FPS     the vision worker's target rate, 30 by default (the set-up
#                  chooses 15 on a machine with 4 cores or fewer)
#   BG_VIDEO       1 (default): the preview shows the camera picture; 0: the logo
set -euo pipefail
ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
BUILD=${KELMTOR_BUILD_DIR:-$ROOT/build}
SECONDS_TRACKING=${1:-60}
CLIP=$(realpath "${2:-$ROOT/../shared/testdata/hands/video/tfjs_asl_hand.25fps.mp4}")
SLEEP_SECONDS=${SLEEP_SECONDS:-20}
COMPLEXITY=${COMPLEXITY:-1}
TARGET_FPS=${TARGET_FPS:-30}
BG_VIDEO=${BG_VIDEO:-1}
case "$BG_VIDEO" in 0 | 1) ;; *) echo "BG_VIDEO is 0 or 1" >&2; exit 2 ;; esac
NO_HAND=$(realpath "$ROOT/../shared/testdata/hands/images/mps_grvideo_frame010.jpg")
export KELMTOR_RUNTIME_DIR=${KELMTOR_RUNTIME_DIR:-$ROOT/.cache}
MODEL=model/hand_landmark_full
[ "$COMPLEXITY" = 0 ] && MODEL=model/hand_landmark_lite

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
  printf '[settings]\ntwo_hand_mode = 0\nmodel_complexity = %s\ntarget_fps = %s\nbg_video = %s\n' \
    "$COMPLEXITY" "$TARGET_FPS" "$BG_VIDEO" >"$dir/configfile.ini"
  "$dir/kelmtor" --source "$1" --stats >"$3" 2>"$3.err" &
  local pid=$!
  sleep "$2"
  kill -TERM "$pid"
  wait "$pid" || { echo "kelmtor ended with status $?" >&2; cat "$3.err" >&2; return 1; }
}

# The landmark model's processor time per run in ms (median of 5 repetitions).
model_ms() {
  "$BUILD/bin/kelmtor-bench" --benchmark_filter="^$MODEL\$" --benchmark_repetitions=5 \
    --benchmark_format=json 2>/dev/null |
    jq -r '.benchmarks[] | select(.aggregate_name == "median") | .cpu_time'
}

echo "kelmtor --stats: $(basename "$CLIP") for ${SECONDS_TRACKING} s on a private X display," \
  "complexity $COMPLEXITY, target $TARGET_FPS fps, BG video $BG_VIDEO"
MODEL_BEFORE=$(model_ms)
run "$CLIP" "$SECONDS_TRACKING" "$WORK/tracking"
MODEL_AFTER=$(model_ms)
grep '^stats: first' "$WORK/tracking" || echo "stats: no hand was tracked"
sed -n '/^stats over the run:/,$p' "$WORK/tracking" | tail -n +2
awk -F'memory ' '/^stats: camera/ { n++; mb = $2 + 0; if (n == 10) early = mb }
     END { if (n >= 10) printf "%-28s %7d MB after 10 s, %d MB at the end\n", "memory steady?", early, mb }' \
  "$WORK/tracking"
printf '%-28s %7.2f ms before the run, %.2f ms after (processor time)\n' "$MODEL" \
  "$MODEL_BEFORE" "$MODEL_AFTER"

# Steady figures: the per-second lines after the first 5 s.
steady_cpu() {
  awk -F'cpu ' -v skip="$2" '/^stats: camera/ { n++; if (n > skip) { sum += $2 + 0; k++ } }
       END { if (k) printf "%.1f", sum / k; else printf "nan" }' "$1"
}
fps=$(awk '/^stats: camera/ { n++; if (n > 5) { sum += $3; k++ } }
           END { if (k) printf "%.2f", sum / k; else printf "0" }' "$WORK/tracking")
tracking=$(steady_cpu "$WORK/tracking" 5)
peak_mb() { awk '/MB at most/ { for (i = 1; i <= NF; i++) if ($i == "at") print $(i - 2) }' "$1"; }
memory=$(peak_mb "$WORK/tracking")
asleep=nan
if [ "$SLEEP_SECONDS" -gt 0 ]; then
  run "$NO_HAND" $((22 + SLEEP_SECONDS)) "$WORK/asleep"
  asleep=$(steady_cpu "$WORK/asleep" 22)
  printf '%-28s %7s %% of one core (%d s in sleep mode)\n' "processor asleep" "$asleep" \
    "$SLEEP_SECONDS"
  memory=$(printf '%s\n%s\n' "$memory" "$(peak_mb "$WORK/asleep")" | sort -n | tail -1)
fi
awk -v n="$tracking" -v a="$MODEL_BEFORE" -v b="$MODEL_AFTER" -v fps="$fps" -v s="$asleep" \
  -v mb="$memory" 'BEGIN {
    m = (a + b) / 2 * fps / 10
    printf "tracking %.0f %% = %.1f x the landmark model'"'"'s %.0f %%; asleep %s %%; memory up to %d MB\n",
      n, n / m, m, (s == "nan" ? "-" : sprintf("%.1f", s)), mb }'
