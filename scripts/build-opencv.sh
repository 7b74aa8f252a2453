#!/usr/bin/env bash
# Builds the four OpenCV modules kelmtor uses (core, imgproc, imgcodecs,
# videoio) from Debian's own source package, as static libraries, into the
# clone's .cache/opencv-linux/, and says what it builds and how long it took.
# scripts/setup.sh runs it; quiet when the build is there.
#
# Debian's binary OpenCV links its image codecs and video backends against
# about 240 further libraries (GDAL, GDCM, PROJ, Poppler, GStreamer, LAPACK,
# OpenEXR, ...). The program never calls them, yet every process that links
# the webcam reader loads them and keeps about 40 MB of them resident. This
# build keeps what the program reads with:
#   pictures: PNG, JPEG, TIFF, WebP and OpenCV's own (BMP, PNM, PFM, Sun
#             raster, Radiance HDR);
#   video:    webcams through V4L2, and files through FFmpeg (the program reads
#             files with its own decoder; the tests compare it with OpenCV's).
# Compiled for Debian's amd64 baseline (SSE2, with the faster code paths
# chosen at run time), as Debian builds it.
set -euo pipefail
ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
source "$ROOT/scripts/apt-sources.sh"
PREFIX=$ROOT/.cache/opencv-linux
SOURCES=$ROOT/.cache/opencv-src

# A build is kept while Debian's source version and this script stay the same.
stamp() { echo "$1 $(sha256sum "${BASH_SOURCE[0]}" | cut -c1-16)"; }
built=$(cat "$PREFIX/built-from" 2>/dev/null || true)
have_build() { [ -f "$PREFIX/lib/cmake/opencv4/OpenCVConfig.cmake" ] && [ -n "$built" ]; }

VERSION=$(candidate_source_version libopencv-core-dev)
if have_build; then
  [ "$built" = "$(stamp "$VERSION")" ] && exit 0
  if [ -z "$VERSION" ]; then
    # apt's lists are empty or stale (an image that dropped them): the build
    # there is kept rather than lost to a refresh that may not work here.
    echo "opencv: apt's lists know no OpenCV; keeping the build of ${built%% *}" >&2
    exit 0
  fi
fi
if [ -z "$VERSION" ]; then
  echo "opencv: apt's lists know no OpenCV; refreshing them" >&2
  apt_get update -qq
  VERSION=$(candidate_source_version libopencv-core-dev)
  [ -n "$VERSION" ] || {
    echo "opencv: apt knows no libopencv-core-dev even with fresh lists; are the machine's apt sources (/etc/apt/sources.list, /etc/apt/sources.list.d) Debian's?" >&2
    exit 1
  }
fi
# The source index may lack that version until apt's lists are refreshed; a
# refresh may bring a newer one.
ensure_source_index opencv "$VERSION" || {
  VERSION=$(candidate_source_version libopencv-core-dev)
  ensure_source_index opencv "$VERSION"
}

UPSTREAM=${VERSION%%+*}
echo "opencv: building OpenCV $UPSTREAM (core, imgproc, imgcodecs, videoio) from Debian's source $VERSION; this takes 5 to 7 minutes on 2 cores"
started=$(date +%s)
rm -rf "$SOURCES"
source_package opencv "$VERSION" "$SOURCES/opencv-$UPSTREAM"
BUILD=$SOURCES/build
cmake -S "$SOURCES/opencv-$UPSTREAM" -B "$BUILD" -G Ninja -DCMAKE_BUILD_TYPE=Release \
  -DCMAKE_INSTALL_PREFIX="$SOURCES/install" -DCMAKE_INSTALL_LIBDIR=lib \
  -DCMAKE_CXX_FLAGS_RELEASE="-O2 -DNDEBUG" -DCMAKE_C_FLAGS_RELEASE="-O2 -DNDEBUG" \
  -DCPU_BASELINE=SSE2 -DCPU_BASELINE_DISABLE=SSE3 -DENABLE_CCACHE=OFF \
  -DBUILD_LIST=core,imgproc,imgcodecs,videoio -DBUILD_SHARED_LIBS=OFF \
  -DCMAKE_POSITION_INDEPENDENT_CODE=ON \
  -DWITH_V4L=ON -DWITH_FFMPEG=ON -DWITH_GSTREAMER=OFF -DWITH_1394=OFF -DWITH_GPHOTO2=OFF \
  -DWITH_PVAPI=OFF -DWITH_ARAVIS=OFF -DWITH_XIMEA=OFF -DWITH_OPENNI2=OFF -DWITH_LIBREALSENSE=OFF \
  -DWITH_MFX=OFF -DWITH_UEYE=OFF -DVIDEOIO_ENABLE_PLUGINS=OFF \
  -DWITH_PNG=ON -DWITH_JPEG=ON -DWITH_TIFF=ON -DWITH_WEBP=ON -DWITH_OPENJPEG=OFF \
  -DWITH_JASPER=OFF -DWITH_OPENEXR=OFF -DWITH_GDAL=OFF -DWITH_GDCM=OFF \
  -DWITH_TBB=OFF -DWITH_OPENMP=OFF -DWITH_IPP=OFF -DWITH_ITT=OFF -DWITH_OPENCL=OFF \
  -DWITH_LAPACK=OFF -DWITH_EIGEN=OFF -DWITH_OPENGL=OFF -DWITH_QT=OFF -DWITH_GTK=OFF \
  -DWITH_VTK=OFF -DWITH_CAROTENE=OFF -DWITH_ADE=OFF -DWITH_QUIRC=OFF -DWITH_PROTOBUF=OFF \
  -DWITH_VA=OFF -DWITH_VA_INTEL=OFF \
  -DBUILD_ZLIB=OFF -DBUILD_PNG=OFF -DBUILD_JPEG=OFF -DBUILD_TIFF=OFF -DBUILD_WEBP=OFF \
  -DBUILD_OPENJPEG=OFF -DBUILD_OPENEXR=OFF -DBUILD_TESTS=OFF -DBUILD_PERF_TESTS=OFF \
  -DBUILD_EXAMPLES=OFF -DBUILD_opencv_apps=OFF -DBUILD_JAVA=OFF -DBUILD_opencv_python2=OFF \
  -DBUILD_opencv_python3=OFF -DBUILD_DOCS=OFF -DOPENCV_GENERATE_PKGCONFIG=OFF \
  -DENABLE_PRECOMPILED_HEADERS=OFF -DOPENCV_DOWNLOAD_TRIES_LIST= \
  -DBUILD_INFO_SKIP_TIMESTAMP=ON >"$ROOT/.cache/opencv-configure.log" 2>&1 ||
  { tail -n 40 "$ROOT/.cache/opencv-configure.log" >&2; exit 1; }
ninja -C "$BUILD" install >"$ROOT/.cache/opencv-build.log" 2>&1 ||
  { tail -n 40 "$ROOT/.cache/opencv-build.log" >&2; exit 1; }
# The new build takes the old one's place only once it is whole.
stamp "$VERSION" >"$SOURCES/install/built-from"
rm -rf "$PREFIX"
mv "$SOURCES/install" "$PREFIX"
rm -rf "$SOURCES"
echo "opencv: OpenCV $UPSTREAM built in $(( ($(date +%s) - started) / 60 )) min ($PREFIX)"
