#!/usr/bin/env bash
# Sets everything up, builds, and runs the saver: full screen on the X
# display when there is one (any key, click or pointer move ends it),
# otherwise on the headless display, writing the animation as a GIF, the
# last frame as a PNG and the trace of platform calls, and saying where.
# Arguments go to the saver (kestrane: /s, /c, /p <id>, -root, ...) or,
# headless, to kestrane-render.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh

if [ -n "${DISPLAY:-}" ]; then
  if [ "$#" -eq 0 ]; then set -- /s; fi
  # kestrane ends at once with status 1 when it cannot open the display.
  if build/kestrane "$@"; then exit 0; fi
  echo "run: the saver could not run on display $DISPLAY; using the headless display instead"
  set --
fi

out=build/run
mkdir -p "$out"
build/tools/kestrane-render --size 640x480 --duration 30000 --gif "$out/kestrane.gif" --gif-scale 2 \
  --trace "$out/trace.txt" --png "$out/last-frame.png" "$@"
echo "run: no X display here, so the saver ran on the headless display for 30 s of virtual time:"
echo "run:   animation  $out/kestrane.gif"
echo "run:   last frame $out/last-frame.png"
echo "run:   trace      $out/trace.txt"
