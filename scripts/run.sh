#!/usr/bin/env bash
# Sets everything up, builds, and runs the saver. For now it runs on the
# headless display: it writes a trace of the platform calls and a picture
# of the last frame, and says where they are.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh
out=build/run
mkdir -p "$out"
build/tools/kestrane-render --size 1024x768 --duration 20000 \
  --trace "$out/trace.txt" --png "$out/last-frame.png" "$@"
echo "run: the trace is $out/trace.txt, the last frame is $out/last-frame.png"
