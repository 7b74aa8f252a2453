#!/usr/bin/env bash
# Builds the fuzz targets with clang and runs each for a bounded time on a
# copy of its seed corpus; a crash fails the run and leaves its input in
# build-fuzz/. The test command runs it briefly.
#   bash scripts/fuzz.sh [SECONDS-PER-TARGET]
set -euo pipefail
ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
BUILD=${KELMTOR_FUZZ_BUILD_DIR:-$ROOT/build-fuzz}
SECONDS_EACH=${1:-60}
CXX=clang++ cmake -S "$ROOT/fuzz" -B "$BUILD" >"$ROOT/.cache/cmake-fuzz.log" 2>&1 \
  || { cat "$ROOT/.cache/cmake-fuzz.log" >&2; exit 1; }
cmake --build "$BUILD" -j"$(nproc)" >/dev/null
status=0
for target in ini training footage; do
  corpus=$BUILD/corpus-$target
  mkdir -p "$corpus"
  cp -n "$ROOT/fuzz/corpus/$target/"* "$corpus/" 2>/dev/null || true
  if (cd "$BUILD" && ./fuzz_$target -max_total_time="$SECONDS_EACH" -max_len=65536 \
        -print_final_stats=1 "$corpus" >"$BUILD/fuzz_$target.log" 2>&1); then
    echo "fuzz_$target: $(grep -E 'stat::number_of_executed_units' "$BUILD/fuzz_$target.log" | awk '{print $2}') runs, no failure"
  else
    echo "fuzz_$target: FAILED (see $BUILD/fuzz_$target.log)"
    tail -n 30 "$BUILD/fuzz_$target.log"
    status=1
  fi
done
exit $status
