#!/usr/bin/env bash
# Installs what building and testing Kestrane needs on Debian 12, then
# configures and builds the default tree in build/. Safe to run again: it
# installs only what is missing and rebuilds only what changed.
set -euo pipefail
cd "$(dirname "$0")/.."

source scripts/lib/packages.sh
packages=(
  "${program_packages[@]}"
  libgtest-dev libbenchmark-dev      # the tests and benchmarks
  xvfb xdotool x11-xserver-utils libxfixes-dev libxml2-utils imagemagick  # its end-to-end tests
  sway grim wtype                    # ... and those on Wayland (a headless sway)
  gnome-shell dbus-daemon libglib2.0-bin  # ... and on GNOME (a headless GNOME Shell, its buses, gdbus)
  weston                             # ... and on weston (headless, and on Xvfb for a seat)
  kwin-wayland plasma-wayland-protocols dbus python3-dbus swayidle  # ... on KDE Plasma's KWin (headless)
  xscreensaver-data xscreensaver-data-extra            # peer hacks for the CPU benchmark
  xscreensaver x11-utils             # the test inside XScreenSaver (xwininfo)
  g++-mingw-w64-i686 g++-mingw-w64-x86-64 binutils-mingw-w64-i686  # kestrane.scr for Windows
  wine wine64                        # its tests (32-bit Wine: scripts/test-windows.sh)
  clang libclang-rt-14-dev           # libFuzzer targets
)

ensure_packages setup "${packages[@]}"

# The tests and benchmarks on, also in a tree scripts/run.sh made without them.
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKESTRANE_TESTS=ON -DKESTRANE_BENCH=ON >/dev/null
cmake --build build
