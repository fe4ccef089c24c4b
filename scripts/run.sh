#!/usr/bin/env bash
# Sets up, builds and runs the saver: full screen on the X display when there
# is one (a key, a click or a pointer move ends it), otherwise on the
# headless display, writing the animation as a GIF, the last frame as a PNG
# and the trace of platform calls, and saying where.
#
#   scripts/run.sh [kestrane's arguments]     (default /s)
#
# Installs and builds only what running needs: the two programs. The
# arguments are kestrane's; the headless run has none of its own.
set -euo pipefail
cd "$(dirname "$0")/.."

source scripts/lib/packages.sh
ensure_packages run "${program_packages[@]}"

# A tree of its own when there is none yet; a tree scripts/test.sh made
# (tests and all) serves as it is.
if [ ! -f build/CMakeCache.txt ]; then
  cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKESTRANE_TESTS=OFF -DKESTRANE_BENCH=OFF >/dev/null
fi
cmake --build build --target kestrane kestrane-render

# A Wayland session: its socket, named alone (under $XDG_RUNTIME_DIR) or by path.
wayland_socket=
if [ -n "${WAYLAND_DISPLAY:-}" ]; then
  case "$WAYLAND_DISPLAY" in
    /*) wayland_socket=$WAYLAND_DISPLAY ;;
    *) wayland_socket=${XDG_RUNTIME_DIR:-/nonexistent}/$WAYLAND_DISPLAY ;;
  esac
fi

if { [ -n "$wayland_socket" ] && [ -S "$wayland_socket" ]; } || { [ -n "${DISPLAY:-}" ] && xdpyinfo >/dev/null 2>&1; }; then
  if [ "$#" -eq 0 ]; then set -- /s; fi
  status=0
  build/kestrane "$@" || status=$?
  if [ "$status" -ne 0 ]; then
    echo "run: kestrane $* ended with status $status" >&2
    exit "$status"
  fi
  exit 0
fi

if [ -n "${DISPLAY:-}" ] || [ -n "${WAYLAND_DISPLAY:-}" ]; then
  echo "run: cannot reach the display (WAYLAND_DISPLAY=${WAYLAND_DISPLAY:-}, DISPLAY=${DISPLAY:-}), so the saver runs on the headless display"
else
  echo "run: no display (neither WAYLAND_DISPLAY nor DISPLAY is set), so the saver runs on the headless display"
fi
if [ "$#" -gt 0 ]; then
  echo "run: the headless run takes no kestrane arguments; ignoring: $*"
fi
out=build/run
mkdir -p "$out"
build/tools/kestrane-render --size 640x480 --duration 30000 --gif "$out/kestrane.gif" --gif-scale 2 \
  --trace "$out/trace.txt" --png "$out/last-frame.png"
echo "run: the saver ran for 30 s of virtual time:"
echo "run:   animation  $out/kestrane.gif"
echo "run:   last frame $out/last-frame.png"
echo "run:   trace      $out/trace.txt"
