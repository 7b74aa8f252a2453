#!/usr/bin/env bash
# Builds the zipped Windows program and its setup (scripts/build-windows.sh;
# the first run also builds Qt and OpenCV for Windows, about an hour and a
# half on 2 cores) and the Linux build, then runs the packages' tests under
# Wine on a private X display. The zip: unzipped into a folder of its own and
# started from another one, the Windows track tool finds the same hands as the
# Linux one, the replay acts the same, and kelmtor.exe opens its window, moves
# the X pointer with the fingertip of the shared footage and ends in order.
# The setup: a silent install for the user alone, its Start-menu shortcut and
# its entry in the installed programs, the installed track tool finding the
# Linux build's hands on a shared picture, the installed kelmtor.exe opening
# its window and keeping the user's files in the user's folders, the message
# for a missing C++ runtime (the track tool's, the window program's box and
# the setup's own box, the setup run page by page), and silent uninstalls that
# leave only the user's files, or remove them too. Arguments go to the test program (for example
# --gtest_filter=*Setup*); KELMTOR_SCREENSHOT=FILE.png keeps a picture of the
# installed program's window.
set -euo pipefail
ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
BUILD=${KELMTOR_BUILD_DIR:-$ROOT/build}
DIST=${KELMTOR_WINDOWS_DIST_DIR:-$ROOT/build-windows-dist}
ZIP=$DIST/kelmtor-windows-x64.zip

bash "$ROOT/scripts/build-windows.sh"
"$ROOT/scripts/build.sh" kelmtor_windows_package_tests >/dev/null

source "$ROOT/scripts/display.sh"
export KELMTOR_WINDOWS_ZIP=$ZIP KELMTOR_WINDOWS_SETUP=$DIST/kelmtor-setup-x64.exe
trap stop_display_with_wine EXIT
trap 'exit 130' INT TERM
start_display_with_wine
# Wine sets its prefix up on the first program it starts; do that before the timed tests.
/usr/lib/wine/wine64 cmd /c exit >/dev/null 2>&1 || true
# Wine links the Windows user's Pictures, Documents, Desktop and the rest to
# the Unix home, and copies Start-menu shortcuts into the home's menu. The
# uninstaller's removal of the user's files would then empty the real
# Pictures/Kelmtor, where the Linux program keeps its screenshots: the
# prefix gets folders of its own, and no menu entries.
for folder in "$WINEPREFIX"/drive_c/users/*/*; do
  if [ -L "$folder" ]; then rm "$folder" && mkdir "$folder"; fi
done
export WINEDLLOVERRIDES=winemenubuilder.exe=d

# Nothing of ours on the Windows programs' path: Wine's own only.
unset WINEPATH
"$BUILD/bin/kelmtor_windows_package_tests" "$@"
