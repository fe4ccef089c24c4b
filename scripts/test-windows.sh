#!/usr/bin/env bash
# Builds kestrane.scr for 32-bit and 64-bit Windows with MinGW-w64 (in
# build-win32/ and build-win64/) and runs the Windows suite on both under
# Wine, on X servers of its own (Xvfb): one with a single monitor, one with
# two, one whose monitor has two display modes. Installs what is missing:
# the cross compilers, Wine (32-bit Wine needs Debian's i386 architecture),
# Xvfb, xrandr, xdotool and ImageMagick.
# Closes with "N passed, M failed".
set -euo pipefail
cd "$(dirname "$0")/.."
repo=$PWD
echo "== Windows builds, tested under Wine"

# --- packages ------------------------------------------------------------------

packages=(
  cmake ninja-build g++ file
  g++-mingw-w64-i686 g++-mingw-w64-x86-64 binutils-mingw-w64-i686 binutils-mingw-w64-x86-64
  wine wine64 wine32:i386 fonts-wine
  libxrandr2:i386 # a 32-bit program's ChangeDisplaySettingsEx goes through RandR in its own process
  xvfb x11-xserver-utils xdotool imagemagick
)
source scripts/lib/packages.sh
ensure_packages test-windows "${packages[@]}"

# --- builds ------------------------------------------------------------------------

for arch in win32:i686 win64:x86_64; do
  tree=build-${arch%%:*}
  cmake -S . -B "$tree" -G Ninja -DCMAKE_BUILD_TYPE=Release \
    -DCMAKE_TOOLCHAIN_FILE="$repo/cmake/mingw-w64-${arch#*:}.cmake" >/dev/null
  cmake --build "$tree"
done

# --- Wine on X servers of its own ---------------------------------------------------

work=$repo/build-wine
mkdir -p "$work"
xvfb_pids=()
wine_prefixes=()
cleanup() {
  local prefix pid
  for prefix in "${wine_prefixes[@]}"; do WINEPREFIX=$prefix wineserver -k 2>/dev/null || true; done
  for pid in "${xvfb_pids[@]}"; do kill "$pid" 2>/dev/null || true; done
}
trap cleanup EXIT

source scripts/lib/xvfb.sh
start_xvfb test-windows "$work" xvfb 1024x768
DISPLAY=$xvfb_display
export DISPLAY

# Two monitors side by side on one screen, as RandR monitors: the screen's
# one output goes to the primary, so the server's own monitor for that
# output gives way, and the second has no output. The strip below the
# second monitor is on no monitor.
start_xvfb test-windows "$work" xvfb-two-monitors 1824x768
TWO_MONITORS_DISPLAY=$xvfb_display
export TWO_MONITORS_DISPLAY
xrandr -display "$TWO_MONITORS_DISPLAY" --setmonitor '*primary' 1024/271x768/203+0+0 screen >/dev/null
xrandr -display "$TWO_MONITORS_DISPLAY" --setmonitor second 800/212x600/159+1024+0 none >/dev/null
if [ "$(xrandr -display "$TWO_MONITORS_DISPLAY" --listmonitors | head -n 1)" != "Monitors: 2" ]; then
  echo "test-windows: the two-monitor X server did not take its monitors"
  xrandr -display "$TWO_MONITORS_DISPLAY" --listmonitors
  exit 1
fi

# A single monitor whose display mode a Windows program may change, for the
# saver to answer WM_DISPLAYCHANGE: Xvfb's one output gets a second mode.
# Through RandR (Wine's default) Wine makes the output's modes the
# display's modes; the modes are read when the prefix's server starts.
start_xvfb test-windows "$work" xvfb-modes 1024x768
MODES_DISPLAY=$xvfb_display
export MODES_DISPLAY
xrandr -display "$MODES_DISPLAY" --newmode 800x600 0 800 0 0 0 600 0 0 0
xrandr -display "$MODES_DISPLAY" --addmode screen 800x600

# A fresh prefix for every run, made once: the first start of Wine in it
# takes 10 to 20 seconds. Its X11 driver keeps windows away from any
# window manager, so a saver closes in milliseconds.
export WINEPREFIX=$work/prefix
export WINEDEBUG=-all
export WINEDLLOVERRIDES="mscoree,mshtml="
rm -rf "$WINEPREFIX" "$work/prefix-two-monitors" "$work/prefix-modes"
started=$SECONDS
wine_prefixes+=("$WINEPREFIX")
if ! wineboot -i >"$work/wineboot.log" 2>&1; then
  echo "test-windows: wineboot could not make the prefix; see $work/wineboot.log" >&2
  exit 1
fi
wine reg add 'HKCU\Software\Wine\X11 Driver' /v Managed /d N /f >/dev/null 2>&1
wineserver -k 2>/dev/null || true

# The two-monitor display gets a copy of the prefix with a server of its
# own: each server keeps its own picture of the monitors. Its X11 driver
# asks Xinerama, which the X server answers from the RandR monitors; asked
# through RandR, Wine 8 makes one monitor of each output, and the screen
# has one.
TWO_MONITORS_WINEPREFIX=$work/prefix-two-monitors
export TWO_MONITORS_WINEPREFIX
cp -a "$WINEPREFIX" "$TWO_MONITORS_WINEPREFIX"
wine_prefixes+=("$TWO_MONITORS_WINEPREFIX")
DISPLAY=$TWO_MONITORS_DISPLAY WINEPREFIX=$TWO_MONITORS_WINEPREFIX \
  wine reg add 'HKCU\Software\Wine\X11 Driver' /v UseXRandR /d N /f >/dev/null 2>&1
WINEPREFIX=$TWO_MONITORS_WINEPREFIX wineserver -k 2>/dev/null || true

# The display-mode display gets a copy too, for the same reason.
MODES_WINEPREFIX=$work/prefix-modes
export MODES_WINEPREFIX
cp -a "$WINEPREFIX" "$MODES_WINEPREFIX"
wine_prefixes+=("$MODES_WINEPREFIX")

# One server for the whole run on each prefix: every program then starts in
# a fraction of a second.
wineserver -p
WINEPREFIX=$TWO_MONITORS_WINEPREFIX wineserver -p
WINEPREFIX=$MODES_WINEPREFIX wineserver -p
echo "test-windows: Wine prefixes made in $((SECONDS - started)) s on displays $DISPLAY, $TWO_MONITORS_DISPLAY (two monitors) and $MODES_DISPLAY (two display modes) ($(wine --version))"

if ! tests/windows/wine_suite.sh "$work" build-win32 build-win64; then
  echo "test-windows: failed; the programs' output, the X servers' logs and the screenshots are in $work" >&2
  exit 1
fi
