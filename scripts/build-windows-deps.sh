#!/usr/bin/env bash
# Cross-builds for 64-bit Windows (mingw-w64) what the Windows program links,
# from Debian's own source packages of the versions the Linux build uses, once
# per machine into .cache/win64/<package>-<version>, and says what it builds
# and how long it took. Qt's host tools come from Debian's Qt packages.
#   bash scripts/build-windows-deps.sh
# So far: Qt 6 base (Core, Gui, Widgets and the Windows platform plugin).
set -euo pipefail
ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
CACHE=$ROOT/.cache/win64
SOURCES=$ROOT/.cache/win64-src
mkdir -p "$CACHE" "$SOURCES"
SUDO=$([ "$(id -u)" -eq 0 ] || echo sudo)

installed_version() { dpkg-query -W -f='${Version}' "$1"; }
QT_VERSION=$(installed_version qt6-base-dev)    # for example 6.4.2+dfsg-10
QT_UPSTREAM=${QT_VERSION%%+*}
QT_PREFIX=$CACHE/qt6-base-$QT_UPSTREAM

# Debian's source packages: apt verifies them against the signed source index.
source_package() {  # source_package NAME VERSION DIR
  [ -d "$3" ] && return 0
  if ! apt-get source --print-uris -qq "$1=$2" >/dev/null 2>&1; then
    printf 'Types: deb-src\nURIs: http://deb.debian.org/debian\nSuites: bookworm bookworm-updates\nComponents: main\nSigned-By: /usr/share/keyrings/debian-archive-keyring.gpg\n' |
      $SUDO tee /etc/apt/sources.list.d/kelmtor-debian-src.sources >/dev/null
    $SUDO apt-get update -qq
  fi
  (cd "$SOURCES" && apt-get source --download-only -qq "$1=$2" && dpkg-source -x "$1_${2#*:}.dsc" "$3")
}

# A toolchain for shared libraries (the program's own links statically).
cat >"$CACHE/mingw-w64-shared.cmake" <<'CMAKE'
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)
set(CMAKE_C_COMPILER x86_64-w64-mingw32-gcc-posix)
set(CMAKE_CXX_COMPILER x86_64-w64-mingw32-g++-posix)
set(CMAKE_RC_COMPILER x86_64-w64-mingw32-windres)
set(CMAKE_FIND_ROOT_PATH /usr/x86_64-w64-mingw32)
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
CMAKE

if [ -f "$QT_PREFIX/lib/cmake/Qt6Widgets/Qt6WidgetsConfig.cmake" ]; then
  echo "win64: Qt $QT_VERSION is built ($QT_PREFIX)"
else
  echo "win64: building Qt $QT_VERSION (Core, Gui, Widgets) for Windows; this takes long"
  started=$(date +%s)
  source_package qt6-base "$QT_VERSION" "$SOURCES/qt6-base-$QT_UPSTREAM"
  # Bundled third-party code (zlib, PCRE2, FreeType, HarfBuzz, libpng,
  # libjpeg) is in Debian's source; what Debian leaves out (SQLite,
  # IAccessible2, Wintab) is switched off or not needed.
  cmake -S "$SOURCES/qt6-base-$QT_UPSTREAM" -B "$CACHE/qt-build" -G Ninja \
    -DCMAKE_TOOLCHAIN_FILE="$CACHE/mingw-w64-shared.cmake" -DCMAKE_BUILD_TYPE=Release \
    -DCMAKE_INSTALL_PREFIX="$QT_PREFIX" \
    -DQT_HOST_PATH=/usr -DQT_HOST_PATH_CMAKE_DIR=/usr/lib/x86_64-linux-gnu/cmake \
    -DQT_BUILD_EXAMPLES=OFF -DQT_BUILD_TESTS=OFF -DBUILD_WITH_PCH=OFF \
    -DFEATURE_sql=OFF -DFEATURE_network=OFF -DFEATURE_printsupport=OFF -DFEATURE_opengl=OFF \
    -DFEATURE_dbus=OFF -DFEATURE_concurrent=OFF -DFEATURE_xml=OFF -DFEATURE_vulkan=OFF \
    -DFEATURE_testlib=OFF >"$CACHE/qt-configure.log" 2>&1 \
    || { tail -n 40 "$CACHE/qt-configure.log" >&2; exit 1; }
  ninja -C "$CACHE/qt-build" >"$CACHE/qt-build.log" 2>&1 || { tail -n 40 "$CACHE/qt-build.log" >&2; exit 1; }
  ninja -C "$CACHE/qt-build" install >>"$CACHE/qt-build.log" 2>&1
  echo "win64: Qt $QT_UPSTREAM built in $(( ($(date +%s) - started) / 60 )) min"
fi
