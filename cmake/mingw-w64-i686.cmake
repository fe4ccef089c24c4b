# Cross-compiles Kestrane for 32-bit Windows with Debian's MinGW-w64
# (packages g++-mingw-w64-i686 and binutils-mingw-w64-i686):
#   cmake -S . -B build-win32 -G Ninja -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-i686.cmake
#   cmake --build build-win32         # makes build-win32/kestrane.scr
set(triple i686-w64-mingw32)
set(CMAKE_SYSTEM_PROCESSOR x86)
# The animation's integer results hang on every double operation being
# rounded to double. x87 code keeps intermediates in 80 bits and would draw
# other figures than the 64-bit and Linux builds, so the floating point runs
# in SSE2 registers as it does there. Every processor that runs a supported
# Windows has SSE2.
set(target_flags "-msse2 -mfpmath=sse")

set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_C_COMPILER ${triple}-gcc)
set(CMAKE_CXX_COMPILER ${triple}-g++)
set(CMAKE_ASM_COMPILER ${triple}-gcc)
set(CMAKE_RC_COMPILER ${triple}-windres)

set(CMAKE_C_FLAGS_INIT "${target_flags}")
set(CMAKE_CXX_FLAGS_INIT "${target_flags}")
set(CMAKE_ASM_FLAGS_INIT "${target_flags}")
# A screen saver is copied into the system folder on its own: it must not
# need MinGW's runtime DLLs (libstdc++, libgcc, winpthread) beside it.
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static")

# Libraries and headers come from the cross compiler's own tree; programs
# run during the build (windres, the icon painter) from the build machine.
set(CMAKE_FIND_ROOT_PATH /usr/${triple})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
