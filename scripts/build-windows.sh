#!/usr/bin/env bash
# Cross-builds the Windows program with mingw-w64 and lays out the folder a
# Windows user unzips and runs: kelmtor.exe, kelmtor-track.exe and
# kelmtor-replay.exe with every DLL they load (Qt, the mingw runtime, the
# inference library), Qt's Windows platform, style and icon plugins, the models,
# the assets, the user's guide, the licences of everything in it and a README
# for Windows users; then zips it, and makes the per-user setup of the same
# folder with NSIS (scripts/windows/kelmtor.nsi).
#   bash scripts/build-windows.sh   -> build-windows-dist/kelmtor-windows-x64.zip
#                                      build-windows-dist/kelmtor-setup-x64.exe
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

# ---- the licences of everything in the folder ----
# Each part's own licence texts and copyright notices, from the very sources
# it was built from (Debian's source packages, whose debian/copyright lists
# the notices of the code they bundle) or, for what comes ready-made, from
# Debian's licence texts.
SOURCES=$ROOT/.cache/win64-src
LICENSES=$DIST/licenses
mkdir -p "$LICENSES"
qt_source=$SOURCES/qt6-base-$QT_UPSTREAM
cv_source=$SOURCES/opencv-$CV_UPSTREAM
for f in "$qt_source/debian/copyright" "$cv_source/debian/copyright" "$cv_source/LICENSE" \
  "$SOURCES/libjpeg-turbo/debian/copyright" "$SOURCES/libpng/debian/copyright"; do
  [ -f "$f" ] || { echo "windows: $f is missing: the sources of the Windows libraries are needed for their notices" >&2; exit 1; }
done
# Where Qt's source is had: the URIs apt gives for the source package, on this
# machine's own archives.
qt_uris=$(apt-get source --print-uris -qq "qt6-base=$QT_VERSION" 2>/dev/null | awk -F"'" '/^'"'"'/ { print "    " $2 }' || true)
{
  cat <<EOT
Qt $QT_UPSTREAM (Qt6Core.dll, Qt6Gui.dll, Qt6Widgets.dll and the plugins
platforms\qwindows.dll, styles\qwindowsvistastyle.dll and
imageformats\qico.dll) is used under the GNU Lesser General Public License,
version 3 (LGPL-3.0.txt, with the GPL-3.0.txt it builds on).
You may replace these DLLs with your own build of Qt $QT_UPSTREAM: the programs
load them from this folder.

The source: Debian's source package qt6-base, version $QT_VERSION, from
which these DLLs were built by mingw-w64 (scripts/build-windows-deps.sh of
Kelmtor's source shows every step):
${qt_uris:-    apt-get source qt6-base=$QT_VERSION   (on Debian 12)}
The same source as Qt publishes it: qtbase-everywhere-src-$QT_UPSTREAM.tar.xz
from https://download.qt.io/archive/qt/. One change was made to it: the
Windows platform plugins are built without their drawing-tablet (Wintab)
support, whose header Debian's source leaves out.

The copyright notices and licences of Qt and of the third-party code in it
(zlib, PCRE2, FreeType, HarfBuzz, libpng, libjpeg, md4c and others) follow,
as Debian's source package lists them.

EOT
  cat "$qt_source/debian/copyright"
} >"$LICENSES/Qt.txt"
cp "$qt_source/LICENSES/LGPL-3.0-only.txt" "$LICENSES/LGPL-3.0.txt"
cp "$qt_source/LICENSES/GPL-3.0-only.txt" "$LICENSES/GPL-3.0.txt"
{
  cat <<EOT
OpenCV $CV_UPSTREAM (its core, imgproc, imgcodecs and videoio modules, linked
into the three programs) is used under the Apache License, version 2.0
(Apache-2.0.txt), built from Debian's source package opencv, version
$CV_VERSION; with it, libjpeg-turbo and libpng (libjpeg-turbo.txt,
libpng.txt) and zlib (zlib.txt). OpenCV's own licence and its copyright
notices, as Debian's source package lists them, follow.

EOT
  cat "$cv_source/LICENSE"
  echo
  cat "$cv_source/debian/copyright"
} >"$LICENSES/OpenCV.txt"
cp /usr/share/common-licenses/Apache-2.0 "$LICENSES/Apache-2.0.txt"
cp "$SOURCES/libjpeg-turbo/debian/copyright" "$LICENSES/libjpeg-turbo.txt"
cp "$SOURCES/libpng/debian/copyright" "$LICENSES/libpng.txt"
{
  cat <<'EOT'
zlib1.dll beside the programs (used by them and by Qt) is zlib, as Debian's
package libz-mingw-w64 builds it, under the zlib licence. Its copyright
notices, as that package lists them, follow.

EOT
  cat /usr/share/doc/libz-mingw-w64-dev/copyright
} >"$LICENSES/zlib.txt"
{
  cat <<'EOT'
The hand and pose models (models\) are MediaPipe's published models, unchanged:
the MediaPipe Hands models (palm detector and 21-point hand-landmark model,
lite and full) from the @mediapipe/hands package, version 0.4.1675469240, and
the MediaPipe Pose models (pose detector and pose-landmark model, lite and
full) from the @mediapipe/pose package, version 0.5.1675469404.
  Copyright 2019-2023 The MediaPipe Authors (Google LLC).
  Licensed under the Apache License, Version 2.0 (Apache-2.0.txt).

The inference library (runtime\windows_amd64\tensorflowlite_c.dll) is the
TensorFlow Lite C library with the XNNPACK delegate, unchanged, as built by
the tfjs-tflite-node package, version 0.0.2.
  Copyright 2017-2022 The TensorFlow Authors.
  Licensed under the Apache License, Version 2.0 (Apache-2.0.txt).
It contains third-party code under its own permissive licences, among them
XNNPACK (BSD-3-Clause, Google LLC) and Eigen (MPL-2.0). It needs Microsoft's
Visual C++ Redistributable (x64), which Windows provides and Kelmtor does not
ship.
EOT
} >"$LICENSES/models-and-inference-library.txt"
{
  cat <<'EOT'
The mingw-w64 runtime DLLs beside the programs (libstdc++-6.dll,
libgcc_s_seh-1.dll, libwinpthread-1.dll) come with the compiler: GCC's
runtime libraries are under the GNU General Public License, version 3, with
the GCC Runtime Library Exception, which allows shipping them with programs
of any licence; winpthreads is under the MIT and BSD licences. Their
copyright notices, as Debian's packages list them, follow.

EOT
  cat "/usr/share/doc/$(dpkg -S /usr/lib/gcc/x86_64-w64-mingw32/12-posix/libstdc++-6.dll | cut -d: -f1)/copyright"
  echo
  cat "/usr/share/doc/$(dpkg -S /usr/x86_64-w64-mingw32/lib/libwinpthread-1.dll | cut -d: -f1)/copyright"
} >"$LICENSES/mingw-w64-runtime.txt"
cat >"$LICENSES/Kelmtor.txt" <<'EOT'
Kelmtor's own programs, assets and guide: copyright 2026 The Kelmtor
developers, all rights reserved. The parts of others that it ships are
described in the other files of this folder (README-Windows.txt lists them).
EOT
for f in "$LICENSES"/*.txt; do sed -i 's/\r*$/\r/' "$f"; done

rm -f "$DIST_ROOT/$NAME.zip"
(cd "$DIST_ROOT" && zip -qr9 "$NAME.zip" "$NAME")
echo "windows: $DIST_ROOT/$NAME.zip ($(du -h "$DIST_ROOT/$NAME.zip" | cut -f1)) built in $(($(date +%s) - started)) s"
echo "windows: DLLs expected from Windows itself: $(printf '%s\n' "${system_dlls[@]}" | sort -fu | tr '\n' ' ')"

# ---- the setup ----
# The folder's files one by one: the setup installs those, and its
# uninstaller removes those and no other file of the folder it was given.
setup_started=$(date +%s)
VERSION=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$BUILD/CMakeCache.txt")
LISTS=$BUILD/setup
mkdir -p "$LISTS"
windows_name() { local p=${1#"$DIST"}; p=${p#/}; echo "${p//\//\\}"; }
{
  while read -r dir; do
    rel=$(windows_name "$dir")
    echo "SetOutPath \"\$INSTDIR${rel:+\\$rel}\""
    find "$dir" -maxdepth 1 -type f | LC_ALL=C sort | while read -r file; do echo "File \"$file\""; done
  done < <(find "$DIST" -type d | LC_ALL=C sort)
  echo 'SetOutPath "$INSTDIR"'
} >"$LISTS/install-files.nsh"
{
  find "$DIST" -type f | LC_ALL=C sort | while read -r file; do
    echo "Delete \"\$INSTDIR\\$(windows_name "$file")\""
  done
  find "$DIST" -mindepth 1 -type d | LC_ALL=C sort -r | while read -r dir; do
    echo "RMDir \"\$INSTDIR\\$(windows_name "$dir")\""
  done
} >"$LISTS/uninstall-files.nsh"
SETUP=$DIST_ROOT/kelmtor-setup-x64.exe
rm -f "$SETUP"
makensis -V2 -DVERSION="$VERSION" -DDIST="$DIST" -DFILES="$LISTS" -DOUT="$SETUP" \
  "$ROOT/scripts/windows/kelmtor.nsi" >"$ROOT/.cache/makensis.log" 2>&1 \
  || { tail -n 40 "$ROOT/.cache/makensis.log" >&2; exit 1; }
echo "windows: $SETUP ($(du -h "$SETUP" | cut -f1)) made in $(($(date +%s) - setup_started)) s"
