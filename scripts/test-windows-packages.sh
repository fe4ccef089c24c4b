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
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if ((${#missing[@]})); then
  echo "test-windows-packages: installing ${missing[*]}"
  as_root=()
  [ "$(id -u)" -eq 0 ] || as_root=(sudo)
  if ! dpkg --print-foreign-architectures | grep -qx i386; then
    "${as_root[@]}" dpkg --add-architecture i386
  fi
  "${as_root[@]}" apt-get update -qq
  DEBIAN_FRONTEND=noninteractive "${as_root[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
fi

work=$repo/build-wine-packages
mkdir -p "$work"
scripts/package-windows.sh "$work/dist"

xvfb_pid=""
cleanup() { if [ -n "$xvfb_pid" ]; then kill "$xvfb_pid" 2>/dev/null || true; fi; }
trap cleanup EXIT
# The server picks a free display number and writes it to file descriptor
# 3. A black root window: the suite looks for the saver's lines on it.
rm -f "$work/display"
Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp -noreset -br 3>"$work/display" >"$work/xvfb.log" 2>&1 &
xvfb_pid=$!
deadline=$((SECONDS + 20))
until [ -s "$work/display" ]; do
  if ((SECONDS >= deadline)) || ! kill -0 "$xvfb_pid" 2>/dev/null; then
    echo "test-windows-packages: Xvfb did not start"; cat "$work/xvfb.log"; exit 1
  fi
  sleep 0.1
done
DISPLAY=:$(head -n 1 "$work/display")
export DISPLAY

tests/windows/installer_suite.sh "$work" "$work/dist" build-win64/resources/kestrane.ico
