# Cross-compiles Kestrane for 64-bit Windows with Debian's MinGW-w64
# (packages g++-mingw-w64-x86-64 and binutils-mingw-w64-x86-64):
#   cmake -S . -B build-win64 -G Ninja -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-x86_64.cmake
#   cmake --build build-win64         # makes build-win64/kestrane.scr
set(triple x86_64-w64-mingw32)
set(CMAKE_SYSTEM_PROCESSOR AMD64)
# x86-64 does its floating point in SSE2 registers already.
set(target_flags "")

include(${CMAKE_CURRENT_LIST_DIR}/mingw-w64-common.cmake)
