# Cross-build for 64-bit Windows with Debian's mingw-w64, run under Wine.
include(${CMAKE_CURRENT_LIST_DIR}/mingw-w64-shared.cmake)
# One self-contained executable: no runtime DLLs to copy next to it.
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static -static-libgcc -static-libstdc++")
