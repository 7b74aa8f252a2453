# The Debian package of the installed program (scripts/package-linux.sh runs
# `cpack` in the build tree): kelmtor_<version>_amd64.deb, checked with
# lintian by scripts/test.sh. Its Depends come from the programs' shared
# libraries (dpkg-shlibdeps), with one addition the libraries cannot show:
# Qt's X11 platform plugin, which Qt loads at run time. It recommends the
# fonts the preview draws its texts with (names in any script), which Qt
# finds through fontconfig, not through a library the programs link.
set(KELMTOR_MAINTAINER "Kelmtor developers <kelmtor@example.org>" CACHE STRING
  "The Debian package's maintainer, a name and a mail address")

# The changelog's newest entry is the package's version.
file(STRINGS ${CMAKE_SOURCE_DIR}/scripts/linux/changelog changelog_top LIMIT_COUNT 1)
if(NOT changelog_top MATCHES "^kelmtor \\(${PROJECT_VERSION}\\) ")
  message(FATAL_ERROR "scripts/linux/changelog has no entry for version ${PROJECT_VERSION} "
    "at its top: ${changelog_top}")
endif()

# Installing (and so `cpack`) does not build everything first: the package
# script builds the programs and the files they install, not the tests.
set(CMAKE_SKIP_INSTALL_ALL_DEPENDENCY ON)

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME kelmtor)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "The Kelmtor developers")
set(CPACK_PACKAGE_CONTACT "${KELMTOR_MAINTAINER}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "touch-free pointer and shortcuts from a webcam")
# The extended description as plain paragraphs: CPack puts the synopsis above
# it, a space before each line and " ." for each empty line.
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION
"Kelmtor tracks one or two hands in the webcam picture and turns them into
desktop input: the index fingertip moves the pointer, thumb touches click and
drag, hand poses press shortcuts (copy, paste, escape, Enter, scrolling,
window switching, screenshots) and the other hand holds Alt, Ctrl, Shift and
Win. It runs the hand-landmark models on the processor.

In an X11 session the pointer and the keys act through the X server. In a
Wayland session Kelmtor uses the compositor's virtual pointer and keyboard
where it offers them (sway and other wlroots desktops), and elsewhere (GNOME,
KDE Plasma) input devices of its own made through the kernel's /dev/uinput.
For that the package installs a udev rule that lets the user logged in at the
seat open /dev/uinput; with it, any program of that user can inject pointer
and key input in the same way (the rule game-controller packages ship).")
set(CPACK_DEBIAN_PACKAGE_CONTROL_EXTRA "${CMAKE_SOURCE_DIR}/scripts/linux/postinst")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_ARCHITECTURE amd64)
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "qt6-qpa-plugins")
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "fonts-dejavu-core, fonts-wqy-microhei")
include(CPack)
