#!/usr/bin/env bash
# Sets the machine up, builds everything and runs every test through ctest, with
# a private X display for the desktop tests. Arguments go to ctest.
set -euo pipefail
ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
BUILD=${KELMTOR_BUILD_DIR:-$ROOT/build}
"$ROOT/scripts/setup.sh"
"$ROOT/scripts/build.sh"

source "$ROOT/scripts/display.sh"
trap stop_display EXIT
trap 'exit 130' INT TERM
start_display

cd "$BUILD"
ctest --output-on-failure -j2 "$@"
