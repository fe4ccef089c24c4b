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

include(${CMAKE_CURRENT_LIST_DIR}/mingw-w64-common.cmake)
