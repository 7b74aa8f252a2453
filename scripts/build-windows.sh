#!/usr/bin/env bash
# Cross-builds the Windows program with mingw-w64 and lays out the folder a
# Windows user unzips and runs: kelmtor.exe, kelmtor-track.exe and
# kelmtor-replay.exe with every DLL they load (Qt, the mingw runtime, the
# inference library), Qt's Windows platform, style and icon plugins, the models,
# the assets, the user's guide and a README for Windows users; then zips it.
#   bash scripts/build-windows.sh        -> build-windows-dist/kelmtor-windows-x64.zip
# The first run also builds Qt and OpenCV for Windows (scripts/build-windows-deps.sh),
# which takes about an hour and a half on 2 cores; later runs reuse them.
set -euo pipefail
ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
BUILD=${KELMTOR_WINDOWS_BUILD_DIR:-$ROOT/build-windows}
DIST_ROOT=${KELMTOR_WINDOWS_DIST_DIR:-$ROOT/build-windows-dist}
NAME=kelmtor-windows-x64
DIST=$DIST_ROOT/$NAME

"$ROOT/scripts/setup.sh"
bash "$ROOT/scripts/build-windows-deps.sh"
source "$ROOT/scripts/windows/prefixes.sh"

# nlohmann's JSON is header-only: its headers alone, without the rest of /usr/include.
JSON_INCLUDE=$WIN64_CACHE/json-include
mkdir -p "$JSON_INCLUDE"
ln -sfn /usr/include/nlohmann "$JSON_INCLUDE/nlohmann"

started=$(date +%s)
cmake -S "$ROOT" -B "$BUILD" -G Ninja -DCMAKE_BUILD_TYPE=Release \
  -DCMAKE_TOOLCHAIN_FILE="$ROOT/cmake/mingw-w64-shared.cmake" \
  -DCMAKE_PREFIX_PATH="$QT_PREFIX" -DCMAKE_FIND_ROOT_PATH="$QT_PREFIX;$CV_PREFIX;/usr/x86_64-w64-mingw32" \
  -DQT_HOST_PATH=/usr -DQT_HOST_PATH_CMAKE_DIR=/usr/lib/x86_64-linux-gnu/cmake \
  -DOpenCV_DIR="$CV_PREFIX/lib/cmake/opencv4" -DKELMTOR_JSON_INCLUDE_DIR="$JSON_INCLUDE" \
  -DKELMTOR_BUILD_TESTS=OFF -DKELMTOR_BUILD_BENCH=OFF >"$ROOT/.cache/cmake-windows.log" 2>&1 \
  || { tail -n 40 "$ROOT/.cache/cmake-windows.log" >&2; exit 1; }
cmake --build "$BUILD" -j"$(nproc)" --target kelmtor kelmtor-track kelmtor-replay \
  >"$ROOT/.cache/build-windows.log" 2>&1 || { tail -n 40 "$ROOT/.cache/build-windows.log" >&2; exit 1; }

# ---- the folder ----
rm -rf "$DIST"
mkdir -p "$DIST/platforms" "$DIST/styles" "$DIST/imageformats" "$DIST/models" \
  "$DIST/runtime/windows_amd64" "$DIST/assets" "$DIST/docs"
cp "$BUILD/bin/kelmtor.exe" "$BUILD/bin/kelmtor-track.exe" "$BUILD/bin/kelmtor-replay.exe" "$DIST/"
cp "$QT_PREFIX/plugins/platforms/qwindows.dll" "$DIST/platforms/"
cp "$QT_PREFIX/plugins/styles/qwindowsvistastyle.dll" "$DIST/styles/"
cp "$QT_PREFIX/plugins/imageformats/qico.dll" "$DIST/imageformats/"
cp "$ROOT/.cache/runtime/windows_amd64/tensorflowlite_c.dll" "$DIST/runtime/windows_amd64/"
cp "$ROOT"/.cache/models/*.tflite "$DIST/models/"
cp "$ROOT/assets/K-logo-glass.png" "$ROOT/assets/kelmtor.ico" "$DIST/assets/"
cp "$ROOT/README.md" "$DIST/"  # the user's guide; the help window shows it
cp "$ROOT"/docs/*.png "$DIST/docs/"  # and its pictures
sed 's/$/\r/' "$ROOT/scripts/windows/README-Windows.txt" >"$DIST/README-Windows.txt"

# Every DLL the executables and plugins load, found among Qt's and mingw's;
# the rest are Windows' own (and the Visual C++ runtime of the inference library).
SEARCH=("$QT_PREFIX/bin" /usr/lib/gcc/x86_64-w64-mingw32/12-posix /usr/x86_64-w64-mingw32/lib)
declare -A seen=()
system_dlls=()
copy_imports() {
  local dll found dir
  while read -r dll; do
    [ -n "${seen[${dll,,}]:-}" ] && continue
    seen[${dll,,}]=1
    found=
    for dir in "${SEARCH[@]}"; do
      if [ -f "$dir/$dll" ]; then found=$dir/$dll; break; fi
    done
    if [ -n "$found" ]; then
      cp "$found" "$DIST/"
      copy_imports "$found"
    else
      system_dlls+=("$dll")
    fi
  done < <(x86_64-w64-mingw32-objdump -p "$1" | awk '/DLL Name:/ { print $3 }')
}
for f in "$DIST"/*.exe "$DIST"/platforms/*.dll "$DIST"/styles/*.dll "$DIST"/imageformats/*.dll \
  "$DIST"/runtime/windows_amd64/*.dll; do
  copy_imports "$f"
done
x86_64-w64-mingw32-strip --strip-unneeded "$DIST"/*.exe "$DIST"/*.dll "$DIST"/*/*.dll

rm -f "$DIST_ROOT/$NAME.zip"
(cd "$DIST_ROOT" && zip -qr9 "$NAME.zip" "$NAME")
echo "windows: $DIST_ROOT/$NAME.zip ($(du -h "$DIST_ROOT/$NAME.zip" | cut -f1)) built in $(($(date +%s) - started)) s"
echo "windows: DLLs expected from Windows itself: $(printf '%s\n' "${system_dlls[@]}" | sort -fu | tr '\n' ' ')"
