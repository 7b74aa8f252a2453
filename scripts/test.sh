#!/usr/bin/env bash
# Sets the machine up, builds everything and runs every test through ctest, with
# a private X display for the desktop tests: the Linux build, then the Windows
# cross-build of the platform layer under Wine. Arguments go to the Linux ctest.
set -euo pipefail
ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
BUILD=${KELMTOR_BUILD_DIR:-$ROOT/build}
WIN_BUILD=${KELMTOR_WIN32_BUILD_DIR:-$ROOT/build-win32}
"$ROOT/scripts/setup.sh"
"$ROOT/scripts/build.sh"

cmake -S "$ROOT" -B "$WIN_BUILD" -DCMAKE_TOOLCHAIN_FILE="$ROOT/cmake/mingw-w64.cmake" \
  -DKELMTOR_PLATFORM_ONLY=ON -DCMAKE_BUILD_TYPE=Release >"$ROOT/.cache/cmake-win32.log" 2>&1 \
  || { cat "$ROOT/.cache/cmake-win32.log" >&2; exit 1; }
cmake --build "$WIN_BUILD" -j"$(nproc)"

source "$ROOT/scripts/display.sh"
WINEPREFIX=$(mktemp -d)
export WINEPREFIX WINEDEBUG=-all
cleanup() {
  # Wine's server ends by itself a few seconds after its last program; wait for
  # it before the display goes.
  /usr/lib/wine/wineserver -w 2>/dev/null || true
  stop_display
  rm -rf "$WINEPREFIX"
}
trap cleanup EXIT
trap 'exit 130' INT TERM
start_display

status=0
(cd "$BUILD" && ctest --output-on-failure -j2 "$@") || status=1
echo "== Windows backend under Wine =="
(cd "$WIN_BUILD" && ctest --output-on-failure) || status=1
exit $status
