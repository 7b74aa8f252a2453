#!/usr/bin/env bash
# Builds the zipped Windows program (scripts/build-windows.sh; the first run
# also builds Qt and OpenCV for Windows, about an hour and a half) and the Linux
# build, then runs the package's tests under Wine on a private X display:
# unzipped into a folder of its own and started from another one, the
# Windows track tool finds the same hands as the Linux one, the replay acts the
# same, and kelmtor.exe opens its window, moves the X pointer with the
# fingertip of the shared footage and ends in order. Arguments go to the test
# program (for example --gtest_filter=*Track*).
set -euo pipefail
ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
BUILD=${KELMTOR_BUILD_DIR:-$ROOT/build}
ZIP=${KELMTOR_WINDOWS_DIST_DIR:-$ROOT/build-windows-dist}/kelmtor-windows-x64.zip

bash "$ROOT/scripts/build-windows.sh"
"$ROOT/scripts/build.sh" >/dev/null

source "$ROOT/scripts/display.sh"
export KELMTOR_WINDOWS_ZIP=$ZIP
trap stop_display_with_wine EXIT
trap 'exit 130' INT TERM
start_display_with_wine
# Wine sets its prefix up on the first program it starts; do that before the timed tests.
/usr/lib/wine/wine64 cmd /c exit >/dev/null 2>&1 || true

# Nothing of ours on the Windows programs' path: Wine's own only.
unset WINEPATH
"$BUILD/bin/kelmtor_windows_package_tests" "$@"
