#!/usr/bin/env bash
# Installs what building and testing Kestrane needs on Debian 12, then
# configures and builds the default tree in build/. Safe to run again: it
# installs only what is missing and rebuilds only what changed.
set -euo pipefail
cd "$(dirname "$0")/.."

packages=(
  cmake ninja-build g++ cpp pkg-config
  libgtest-dev libbenchmark-dev libpng-dev libgif-dev
  libfreetype-dev libfontconfig-dev fonts-dejavu-core   # dialog text
  libx11-dev libxext-dev libxrandr-dev libxinerama-dev # the X11 program
  xvfb xdotool x11-xserver-utils libxfixes-dev libxml2-utils imagemagick  # its end-to-end tests
  xscreensaver-data xscreensaver-data-extra            # peer hacks for the CPU benchmark
  xscreensaver x11-utils             # the test inside XScreenSaver (xwininfo)
  binutils-mingw-w64-x86-64          # windres compiles the resources on every build
  g++-mingw-w64-i686 g++-mingw-w64-x86-64 binutils-mingw-w64-i686  # kestrane.scr for Windows
  wine wine64                        # its tests (32-bit Wine: scripts/test-windows.sh)
  clang libclang-rt-14-dev           # libFuzzer targets
)

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if ((${#missing[@]})); then
  echo "setup: installing ${missing[*]}"
  as_root=()
  [ "$(id -u)" -eq 0 ] || as_root=(sudo)
  "${as_root[@]}" apt-get update -qq
  DEBIAN_FRONTEND=noninteractive "${as_root[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
fi

cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build
