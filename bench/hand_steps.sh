#!/usr/bin/env bash
# How many frames still have a hand after each step of the vision worker,
# against the hand tracker on its own (as `kelmtor-track --video` runs it on
# the frames cut to the screen's shape and mirrored): on the four shared webcam
# clips and on webcam-like footage made from the shared clips at run time
# (640x480 and 1280x720 at 30 frames a second, a soft lens, sensor noise,
# Motion-JPEG compression; out of focus, in dim light and against a
# backlight), in a temporary folder removed afterwards. One table per piece of
# footage (`kelmtor-replay --steps`), then the sums.
#   bash bench/hand_steps.sh [FOOTAGE_DIR]   # keeps the footage there when given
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
bash "$ROOT/bench/webcam_footage.sh" "$WORK" >/dev/null
footage=("$VIDEO"/webcam_asl_*.mkv "$WORK"/*.avi)
for f in "${footage[@]}"; do
  echo "== $(basename "$f")"
  "$BUILD/bin/kelmtor-replay" --steps "$f" 2>/dev/null
done | tee "$WORK/steps.txt"
echo "== all footage: frames with a hand"
awk '
  /^== / { next }
  /taken,/ {
    name = substr($0, 3, 42); sub(/ +$/, "", name)
    if (!(name in found)) order[++n] = name
    found[name] += $(NF - 9); of_tools[name] += $(NF - 5)
    if (name ~ /tracker tool/) tools += $(NF - 5)
  }
  END {
    for (i = 1; i <= n; ++i)
      printf "  %-42s %6d, %6d of the tool'"'"'s: %5.1f %%\n", order[i], found[order[i]],
             of_tools[order[i]], 100 * of_tools[order[i]] / tools
  }' "$WORK/steps.txt"
