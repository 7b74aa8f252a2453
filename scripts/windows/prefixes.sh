# Sourced by the Windows build scripts: where the Windows builds of Qt and
# OpenCV live, keyed by the versions the Linux build uses. Needs ROOT.
WIN64_CACHE=$ROOT/.cache/win64
installed_version() { dpkg-query -W -f='${Version}' "$1"; }
QT_VERSION=$(installed_version qt6-base-dev)        # for example 6.4.2+dfsg-10
QT_UPSTREAM=${QT_VERSION%%+*}
QT_PREFIX=$WIN64_CACHE/qt6-base-$QT_UPSTREAM
# OpenCV from the same Debian source as the Linux build (scripts/build-opencv.sh)
source "$ROOT/scripts/apt-sources.sh"
CV_VERSION=$(candidate_source_version libopencv-core-dev)  # for example 4.6.0+dfsg-12
CV_UPSTREAM=${CV_VERSION%%+*}
CV_PREFIX=$WIN64_CACHE/opencv-$CV_UPSTREAM
