#!/usr/bin/env bash
# Builds kestrane.scr for 32-bit and 64-bit Windows with MinGW-w64 (in
# build-win32/ and build-win64/) and runs the Windows suite on both under
# Wine, on an X server of its own (Xvfb). Installs what is missing: the
# cross compilers, Wine (32-bit Wine needs Debian's i386 architecture),
# Xvfb, xdotool and ImageMagick. Closes with "N passed, M failed".
set -euo pipefail
cd "$(dirname "$0")/.."
repo=$PWD
echo "== Windows builds, tested under Wine"

# --- packages ------------------------------------------------------------------

packages=(
  cmake ninja-build g++ file
  g++-mingw-w64-i686 g++-mingw-w64-x86-64 binutils-mingw-w64-i686 binutils-mingw-w64-x86-64
  wine wine64 wine32:i386 fonts-wine
  xvfb xdotool imagemagick
)
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if ((${#missing[@]})); then
  echo "test-windows: installing ${missing[*]}"
  as_root=()
  [ "$(id -u)" -eq 0 ] || as_root=(sudo)
  if ! dpkg --print-foreign-architectures | grep -qx i386; then
    "${as_root[@]}" dpkg --add-architecture i386
  fi
  "${as_root[@]}" apt-get update -qq
  DEBIAN_FRONTEND=noninteractive "${as_root[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
fi

# --- builds ------------------------------------------------------------------------

for arch in win32:i686 win64:x86_64; do
  tree=build-${arch%%:*}
  cmake -S . -B "$tree" -G Ninja -DCMAKE_BUILD_TYPE=Release \
    -DCMAKE_TOOLCHAIN_FILE="$repo/cmake/mingw-w64-${arch#*:}.cmake" >/dev/null
  cmake --build "$tree"
done

# --- Wine on an X server of its own -------------------------------------------------

work=$repo/build-wine
mkdir -p "$work"
xvfb_pid=""
cleanup() {
  if [ -n "${WINEPREFIX:-}" ] && [ -n "${DISPLAY:-}" ]; then wineserver -k 2>/dev/null || true; fi
  if [ -n "$xvfb_pid" ]; then kill "$xvfb_pid" 2>/dev/null || true; fi
}
trap cleanup EXIT

# The server picks a free display number and writes it to file descriptor 3.
rm -f "$work/display"
Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp -noreset 3>"$work/display" >"$work/xvfb.log" 2>&1 &
xvfb_pid=$!
deadline=$((SECONDS + 20))
until [ -s "$work/display" ]; do
  if ((SECONDS >= deadline)) || ! kill -0 "$xvfb_pid" 2>/dev/null; then
    echo "test-windows: Xvfb did not start"; cat "$work/xvfb.log"; exit 1
  fi
  sleep 0.1
done
DISPLAY=:$(head -n 1 "$work/display")
export DISPLAY

# A fresh prefix for every run, made once: the first start of Wine in it
# takes 10 to 20 seconds. Its X11 driver keeps windows away from any
# window manager, so a saver closes in milliseconds.
export WINEPREFIX=$work/prefix
export WINEDEBUG=-all
export WINEDLLOVERRIDES="mscoree,mshtml="
rm -rf "$WINEPREFIX"
started=$SECONDS
wineboot -i >"$work/wineboot.log" 2>&1
wine reg add 'HKCU\Software\Wine\X11 Driver' /v Managed /d N /f >/dev/null 2>&1
# One server for the whole run: every program then starts in a fraction of
# a second.
wineserver -k 2>/dev/null || true
wineserver -p
echo "test-windows: Wine prefix made in $((SECONDS - started)) s on display $DISPLAY ($(wine --version))"

tests/windows/wine_suite.sh "$work" build-win32 build-win64
