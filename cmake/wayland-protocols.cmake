# Wayland protocol code made at build time by wayland-scanner from the
# protocols' XML: wayland-protocols' own from its Debian package, and the
# wlroots ones (virtual pointer, virtual keyboard) from Debian's wlroots source
# package, which scripts/setup.sh unpacks into .cache/wlr-protocols.
find_package(PkgConfig REQUIRED)
pkg_check_modules(WAYLAND_CLIENT REQUIRED IMPORTED_TARGET wayland-client)
pkg_check_modules(XKBCOMMON REQUIRED IMPORTED_TARGET xkbcommon)
pkg_get_variable(KELMTOR_WAYLAND_SCANNER wayland-scanner wayland_scanner)
pkg_get_variable(KELMTOR_WAYLAND_PROTOCOLS_DIR wayland-protocols pkgdatadir)
if(NOT KELMTOR_WAYLAND_SCANNER OR NOT KELMTOR_WAYLAND_PROTOCOLS_DIR)
  message(FATAL_ERROR "wayland-scanner or wayland-protocols is missing; run: bash scripts/setup.sh")
endif()
set(KELMTOR_WLR_PROTOCOLS_DIR "${CMAKE_SOURCE_DIR}/.cache/wlr-protocols" CACHE PATH
    "Folder of the wlroots protocols' XML (from Debian's wlroots source package)")

# kelmtor_wayland_protocol(TARGET XML): the client header and the interface
# code of one protocol, compiled into TARGET, its header on TARGET's include path.
function(kelmtor_wayland_protocol target xml)
  if(NOT EXISTS "${xml}")
    message(FATAL_ERROR "The Wayland protocol ${xml} is missing; run: bash scripts/setup.sh")
  endif()
  get_filename_component(name "${xml}" NAME_WE)
  set(dir "${CMAKE_CURRENT_BINARY_DIR}/wayland-protocols")
  set(header "${dir}/${name}-client-protocol.h")
  set(code "${dir}/${name}-protocol.c")
  add_custom_command(OUTPUT "${header}" "${code}"
    COMMAND ${CMAKE_COMMAND} -E make_directory "${dir}"
    COMMAND "${KELMTOR_WAYLAND_SCANNER}" client-header "${xml}" "${header}"
    COMMAND "${KELMTOR_WAYLAND_SCANNER}" private-code "${xml}" "${code}"
    DEPENDS "${xml}" VERBATIM)
  target_sources(${target} PRIVATE "${header}" "${code}")
  target_include_directories(${target} PRIVATE "${dir}")
endfunction()
