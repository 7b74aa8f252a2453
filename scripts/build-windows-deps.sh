#!/usr/bin/env bash
# Cross-builds for 64-bit Windows (mingw-w64) what the Windows program links,
# from Debian's own source packages of the versions the Linux build uses, once
# per machine into .cache/win64/<package>-<version>, and says what it builds
# and how long it took. Qt's host tools come from Debian's Qt packages.
#   bash scripts/build-windows-deps.sh
# Qt 6 base (Core, Gui, Widgets and the Windows platform plugin) as DLLs;
# OpenCV (core, imgproc, imgcodecs, videoio through DirectShow) as static
# libraries, with libjpeg-turbo and libpng (Debian's OpenCV source leaves its
# third-party copies out) and Debian's mingw zlib.
set -euo pipefail
ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
source "$ROOT/scripts/windows/prefixes.sh"
CACHE=$WIN64_CACHE
SOURCES=$ROOT/.cache/win64-src
mkdir -p "$CACHE" "$SOURCES"

# Debian's source packages come from apt's source index; a fresh machine has
# none: the source entries of the archives it installs from go in first (the
# helpers of scripts/apt-sources.sh, which prefixes.sh sources).
ensure_source_index libpng1.6 || exit 1
source_version() { apt-cache showsrc "$1" 2>/dev/null | awk '/^Version:/ { print $2; exit }' || true; }

JPEG_VERSION=$(installed_version libjpeg62-turbo-dev)
PNG_SOURCE_VERSION=$(source_version libpng1.6)
IMAGE_PREFIX=$CACHE/image-libs

# The setup is made with NSIS (scripts/build-windows.sh).
command -v ninja >/dev/null && command -v makensis >/dev/null &&
  [ -f /usr/x86_64-w64-mingw32/lib/libz.a ] ||
  apt_get install -y -qq --no-install-recommends ninja-build libz-mingw-w64-dev nsis >/dev/null

# Libraries link as they are built (the program's own toolchain links statically).
TOOLCHAIN=$ROOT/cmake/mingw-w64-shared.cmake

if [ -f "$QT_PREFIX/lib/cmake/Qt6Widgets/Qt6WidgetsConfig.cmake" ]; then
  echo "win64: Qt $QT_VERSION is built ($QT_PREFIX)"
else
  echo "win64: building Qt $QT_VERSION (Core, Gui, Widgets) for Windows; this takes long"
  started=$(date +%s)
  source_package qt6-base "$QT_VERSION" "$SOURCES/qt6-base-$QT_UPSTREAM"
  # Debian's source leaves out the Wintab header (src/3rdparty/wintab): the
  # Windows platform plugins are built without their drawing-tablet support.
  plugin=$SOURCES/qt6-base-$QT_UPSTREAM/src/plugins/platforms/windows
  sed -i 's/CONDITION QT_FEATURE_tabletevent/CONDITION OFF/' "$plugin/CMakeLists.txt" \
    "$plugin/../direct2d/CMakeLists.txt"
  sed -i 's/QT_CONFIG(tabletevent)/0 \/\* no Wintab \*\//' "$plugin/qwindowscontext.cpp" \
    "$plugin/qwindowscontext.h" "$plugin/qwindowspointerhandler.cpp"
  # Bundled third-party code (zlib, PCRE2, FreeType, HarfBuzz, libpng,
  # libjpeg) is in Debian's source; what Debian leaves out (SQLite,
  # IAccessible2) is switched off or not needed.
  cmake -S "$SOURCES/qt6-base-$QT_UPSTREAM" -B "$CACHE/qt-build" -G Ninja \
    -DCMAKE_TOOLCHAIN_FILE="$TOOLCHAIN" -DCMAKE_FIND_ROOT_PATH_MODE_PACKAGE=ONLY -DCMAKE_BUILD_TYPE=Release \
    -DCMAKE_INSTALL_PREFIX="$QT_PREFIX" \
    -DQT_HOST_PATH=/usr -DQT_HOST_PATH_CMAKE_DIR=/usr/lib/x86_64-linux-gnu/cmake \
    -DQT_BUILD_EXAMPLES=OFF -DQT_BUILD_TESTS=OFF -DBUILD_WITH_PCH=OFF \
    -DFEATURE_sql=OFF -DFEATURE_network=OFF -DFEATURE_printsupport=OFF -DINPUT_opengl=no \
    -DFEATURE_dbus=OFF -DFEATURE_concurrent=OFF -DFEATURE_xml=OFF -DFEATURE_vulkan=OFF \
    -DFEATURE_testlib=OFF >"$CACHE/qt-configure.log" 2>&1 \
    || { tail -n 40 "$CACHE/qt-configure.log" >&2; exit 1; }
  ninja -j"$(nproc)" -C "$CACHE/qt-build" >"$CACHE/qt-build.log" 2>&1 || { tail -n 40 "$CACHE/qt-build.log" >&2; exit 1; }
  ninja -j"$(nproc)" -C "$CACHE/qt-build" install >>"$CACHE/qt-build.log" 2>&1
  echo "win64: Qt $QT_UPSTREAM built in $(( ($(date +%s) - started) / 60 )) min"
fi

# A static library from its Debian source: cmake_static NAME VERSION DIR OPTIONS...
cmake_static() {
  local name=$1 version=$2 dir=$3
  shift 3
  source_package "$name" "$version" "$SOURCES/$dir"
  cmake -S "$SOURCES/$dir" -B "$CACHE/$dir-build" -G Ninja \
    -DCMAKE_TOOLCHAIN_FILE="$TOOLCHAIN" -DCMAKE_FIND_ROOT_PATH_MODE_PACKAGE=ONLY -DCMAKE_BUILD_TYPE=Release \
    -DCMAKE_INSTALL_PREFIX="$IMAGE_PREFIX" "$@" >"$CACHE/$dir.log" 2>&1 &&
    ninja -j"$(nproc)" -C "$CACHE/$dir-build" install >>"$CACHE/$dir.log" 2>&1 ||
    { tail -n 40 "$CACHE/$dir.log" >&2; exit 1; }
}

if [ -f "$CV_PREFIX/lib/cmake/opencv4/OpenCVConfig.cmake" ]; then
  echo "win64: OpenCV $CV_VERSION is built ($CV_PREFIX)"
else
  echo "win64: building libjpeg-turbo, libpng and OpenCV $CV_VERSION for Windows"
  started=$(date +%s)
  cmake_static libjpeg-turbo "$JPEG_VERSION" libjpeg-turbo -DWITH_SIMD=OFF -DENABLE_SHARED=OFF \
    -DENABLE_STATIC=ON -DWITH_TURBOJPEG=OFF
  cmake_static libpng1.6 "$PNG_SOURCE_VERSION" libpng -DPNG_SHARED=OFF -DPNG_STATIC=ON \
    -DPNG_TESTS=OFF -DPNG_EXECUTABLES=OFF
  source_package opencv "$CV_VERSION" "$SOURCES/opencv-$CV_UPSTREAM"
  # No FFmpeg for Windows here, and OpenCV's Media Foundation backend does not
  # build with mingw-w64: webcams open through DirectShow; footage plays as
  # numbered picture sequences (the image codecs) or Motion-JPEG AVI files
  # (OpenCV's own reader).
  cmake -S "$SOURCES/opencv-$CV_UPSTREAM" -B "$CACHE/opencv-build" -G Ninja \
    -DCMAKE_TOOLCHAIN_FILE="$TOOLCHAIN" -DCMAKE_FIND_ROOT_PATH_MODE_PACKAGE=ONLY -DCMAKE_BUILD_TYPE=Release \
    -DCMAKE_INSTALL_PREFIX="$CV_PREFIX" \
    -DJPEG_LIBRARY="$IMAGE_PREFIX/lib/libjpeg.a" -DJPEG_INCLUDE_DIR="$IMAGE_PREFIX/include" \
    -DPNG_LIBRARY="$IMAGE_PREFIX/lib/libpng16.a" -DPNG_PNG_INCLUDE_DIR="$IMAGE_PREFIX/include" \
    -DBUILD_LIST=core,imgproc,imgcodecs,videoio -DBUILD_SHARED_LIBS=OFF \
    -DWITH_FFMPEG=OFF -DWITH_GSTREAMER=OFF -DWITH_MSMF=OFF -DWITH_DSHOW=ON -DWITH_IPP=OFF \
    -DWITH_ITT=OFF -DWITH_OPENCL=OFF -DWITH_TIFF=OFF -DWITH_WEBP=OFF -DWITH_OPENJPEG=OFF \
    -DWITH_JASPER=OFF -DWITH_OPENEXR=OFF -DWITH_PROTOBUF=OFF -DWITH_EIGEN=OFF -DWITH_LAPACK=OFF \
    -DWITH_1394=OFF -DWITH_VTK=OFF -DWITH_QT=OFF -DWITH_WIN32UI=OFF -DWITH_ADE=OFF -DWITH_QUIRC=OFF \
    -DBUILD_ZLIB=OFF -DBUILD_PNG=OFF -DBUILD_JPEG=OFF -DBUILD_TIFF=OFF -DBUILD_WEBP=OFF \
    -DBUILD_OPENJPEG=OFF -DBUILD_OPENEXR=OFF -DBUILD_TESTS=OFF -DBUILD_PERF_TESTS=OFF \
    -DBUILD_EXAMPLES=OFF -DBUILD_opencv_apps=OFF -DBUILD_JAVA=OFF -DBUILD_opencv_python3=OFF \
    -DOPENCV_GENERATE_PKGCONFIG=OFF -DBUILD_DOCS=OFF >"$CACHE/opencv-configure.log" 2>&1 \
    || { tail -n 40 "$CACHE/opencv-configure.log" >&2; exit 1; }
  ninja -j"$(nproc)" -C "$CACHE/opencv-build" install >"$CACHE/opencv-build.log" 2>&1 \
    || { tail -n 40 "$CACHE/opencv-build.log" >&2; exit 1; }
  echo "win64: OpenCV $CV_UPSTREAM built in $(( ($(date +%s) - started) / 60 )) min"
fi
