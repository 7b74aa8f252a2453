#!/usr/bin/env bash
# Soak: the whole program but its window over a shared clip looped for 10,000
# frames (about seven minutes here); prints resident memory, threads and open
# files after the first 500 frames and at the end. They should match.
#   bash bench/soak.sh [FRAMES] [CLIP]
set -euo pipefail
ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
BUILD=${KELMTOR_BUILD_DIR:-$ROOT/build}
FRAMES=${1:-10000}
CLIP=${2:-$ROOT/../shared/testdata/hands/video/tfjs_asl_hand.25fps.mp4}
"$BUILD/bin/kelmtor-replay" --loop-frames "$FRAMES" "$CLIP" 2>/dev/null | sed -n '/^-- summary --/,$p'
