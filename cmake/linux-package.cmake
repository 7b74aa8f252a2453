# The Debian package of the installed program (scripts/package-linux.sh runs
# `cpack` in the build tree): kelmtor_<version>_amd64.deb. Its Depends come
# from the programs' shared libraries (dpkg-shlibdeps), with one addition the
# libraries cannot show: Qt's X11 platform plugin, which Qt loads at run time.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME kelmtor)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "The Kelmtor developers")
set(CPACK_PACKAGE_CONTACT "The Kelmtor developers <kelmtor@localhost>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "touch-free pointer and shortcuts from a webcam")
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION
"touch-free pointer and shortcuts from a webcam
 Kelmtor tracks one or two hands in the webcam picture and turns them into
 desktop input: the index fingertip moves the pointer, thumb touches click and
 drag, hand poses press shortcuts (copy, paste, escape, Enter, scrolling,
 window switching, screenshots) and the other hand holds Alt, Ctrl, Shift and
 Win. It runs the hand-landmark models on the processor.
 .
 The pointer and the keys act through the X server (on a Wayland desktop they
 reach X11 programs only).")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_ARCHITECTURE amd64)
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "qt6-qpa-plugins")
include(CPack)
