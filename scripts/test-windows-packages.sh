#!/usr/bin/env bash
# Builds the Windows release files (scripts/package-windows.sh, into
# build-wine-packages/dist/) and tests them under Wine, on an X server of its
# own: tests/windows/installer_suite.sh installs and uninstalls in fresh
# 64-bit and 32-bit prefixes. Installs what is missing: Wine (32-bit Wine
# needs Debian's i386 architecture), Xvfb, xdotool, ImageMagick, unzip.
# Closes with "N passed, M failed".
set -euo pipefail
cd "$(dirname "$0")/.."
repo=$PWD
echo "== Windows release files, tested under Wine"

packages=(wine wine64 wine32:i386 fonts-wine xvfb xdotool imagemagick file unzip xxd binutils)
source scripts/lib/packages.sh
ensure_packages test-windows-packages "${packages[@]}"

work=$repo/build-wine-packages
mkdir -p "$work"
scripts/package-windows.sh "$work/dist"

xvfb_pids=()
cleanup() {
  local pid
  for pid in "${xvfb_pids[@]}"; do kill "$pid" 2>/dev/null || true; done
}
trap cleanup EXIT
# A black root window (-br): the suite looks for the saver's lines on it.
source scripts/lib/xvfb.sh
start_xvfb test-windows-packages "$work" xvfb 1024x768 -br
DISPLAY=$xvfb_display
export DISPLAY

if ! tests/windows/installer_suite.sh "$work" "$work/dist" build-win64/resources/kestrane.ico; then
  echo "test-windows-packages: failed; the logs and screenshots are in $work" >&2
  exit 1
fi
