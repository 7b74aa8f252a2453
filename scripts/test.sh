#!/usr/bin/env bash
# Sets the machine up, builds everything and runs every test through ctest, with
# a private X display for the desktop tests: the Linux build, the Debian package
# unpacked and run, then the Windows cross-build of the platform layer under
# Wine. Arguments go to the Linux ctest.
set -euo pipefail
ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
BUILD=${KELMTOR_BUILD_DIR:-$ROOT/build}
WIN_BUILD=${KELMTOR_WIN32_BUILD_DIR:-$ROOT/build-win32}
PACKAGE_DIR=${KELMTOR_PACKAGE_DIR:-$ROOT/build-package}
"$ROOT/scripts/setup.sh"
"$ROOT/scripts/build.sh"
KELMTOR_PACKAGE_DIR=$PACKAGE_DIR bash "$ROOT/scripts/package-linux.sh"

cmake -S "$ROOT" -B "$WIN_BUILD" -DCMAKE_TOOLCHAIN_FILE="$ROOT/cmake/mingw-w64.cmake" \
  -DKELMTOR_PLATFORM_ONLY=ON -DCMAKE_BUILD_TYPE=Release -DKELMTOR_LINUX_TOOLS_DIR="$BUILD/bin" \
  >"$ROOT/.cache/cmake-win32.log" 2>&1 \
  || { cat "$ROOT/.cache/cmake-win32.log" >&2; exit 1; }
cmake --build "$WIN_BUILD" -j"$(nproc)"

source "$ROOT/scripts/display.sh"
trap stop_display_with_wine EXIT
trap 'exit 130' INT TERM
start_display_with_wine

# Every phase runs whatever an earlier one did; the end names each that failed
# and its failed tests, so that the last lines of a long log say what to read.
status=0
failed=()
failed_in() {  # PHASE [BUILD-DIR]
  status=1
  local tests=""
  [ -n "${2:-}" ] && [ -f "$2/Testing/Temporary/LastTestsFailed.log" ] &&
    tests=$(cut -d: -f2- "$2/Testing/Temporary/LastTestsFailed.log" | paste -sd' ')
  failed+=("$1${tests:+: $tests}")
}
(cd "$BUILD" && ctest --output-on-failure -j2 "$@") || failed_in "the Linux tests" "$BUILD"
echo "== The Debian package, unpacked and run =="
KELMTOR_LINUX_DEB=$(ls "$PACKAGE_DIR"/kelmtor_*_amd64.deb) \
  "$BUILD/bin/kelmtor_linux_package_tests" || failed_in "the Debian package's tests"
echo "== Windows backend under Wine =="
(cd "$WIN_BUILD" && ctest --output-on-failure) || failed_in "the Windows tests under Wine" "$WIN_BUILD"

# The tests that need no display, again under AddressSanitizer and
# UndefinedBehaviorSanitizer (the longest footage runs and the guest machine's
# boot left to the plain build).
echo "== Sanitizers =="
ASAN_BUILD=${KELMTOR_ASAN_BUILD_DIR:-$ROOT/build-asan}
cmake -S "$ROOT" -B "$ASAN_BUILD" -DKELMTOR_SANITIZE=ON -DKELMTOR_BUILD_BENCH=OFF \
  -DCMAKE_BUILD_TYPE=RelWithDebInfo >"$ROOT/.cache/cmake-asan.log" 2>&1 \
  || { cat "$ROOT/.cache/cmake-asan.log" >&2; exit 1; }
cmake --build "$ASAN_BUILD" -j"$(nproc)" --target kelmtor_core_tests kelmtor_platform_tests \
  kelmtor_gestures_tests kelmtor_actions_tests kelmtor_pointer_tests kelmtor_vision_tests \
  kelmtor_pipeline_tests kelmtor_replay_tests >"$ROOT/.cache/build-asan.log" 2>&1 \
  || { tail -n 50 "$ROOT/.cache/build-asan.log" >&2; exit 1; }
(cd "$ASAN_BUILD" &&
  ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 \
  LSAN_OPTIONS=suppressions="$ROOT/scripts/sanitizers.supp":print_suppressions=0 \
  UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
  ctest --output-on-failure -j2 -LE 'display|guest' \
    -E 'FootageReplay|PipelineAgainstTheTracker|HandSteps|TracksTheHandInTheFingerSpellingVideo|HandFidelity|TrackTool|_NOT_BUILT') || failed_in "the sanitizer tests" "$ASAN_BUILD"

echo "== Fuzzing (briefly) =="
bash "$ROOT/scripts/fuzz.sh" 20 || failed_in "the fuzzing"
if ((${#failed[@]})); then
  echo "== Failed =="
  printf '%s\n' "${failed[@]}"
else
  echo "== Every phase passed =="
fi
exit $status
