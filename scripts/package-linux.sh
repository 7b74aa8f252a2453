#!/usr/bin/env bash
# Builds what the package holds (scripts/build.sh: the three programs, their
# manual pages, the menu icon and the changelog) and makes the Debian package of
# the installed program with CPack's DEB generator:
#   bash scripts/package-linux.sh   -> build-package/kelmtor_<version>_amd64.deb
# The programs go to /usr/bin, the inference library to /usr/lib/kelmtor (the
# programs' RUNPATH), the models, assets and user's guide to /usr/share/kelmtor,
# with a menu entry, the icon at the icon theme's sizes, manual pages and the
# licences. The Depends come from the programs' libraries (dpkg-shlibdeps).
# Install it with: sudo apt install ./build-package/kelmtor_<version>_amd64.deb
set -euo pipefail
ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
BUILD=${KELMTOR_BUILD_DIR:-$ROOT/build}
OUT=${KELMTOR_PACKAGE_DIR:-$ROOT/build-package}

"$ROOT/scripts/setup.sh"
"$ROOT/scripts/build.sh" kelmtor kelmtor-track kelmtor-replay kelmtor_desktop_files

started=$(date +%s)
mkdir -p "$OUT"
rm -f "$OUT"/kelmtor_*_amd64.deb
(cd "$BUILD" && cpack -G DEB -B "$OUT" >"$ROOT/.cache/cpack.log" 2>&1) \
  || { tail -n 40 "$ROOT/.cache/cpack.log" >&2; exit 1; }
rm -rf "$OUT/_CPack_Packages"
deb=$(ls "$OUT"/kelmtor_*_amd64.deb)
echo "package: $deb ($(du -h "$deb" | cut -f1)) made in $(($(date +%s) - started)) s"
echo "package: Depends: $(dpkg-deb -f "$deb" Depends)"
