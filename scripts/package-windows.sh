#!/usr/bin/env bash
# Builds the Windows release files from Release builds of both screen savers
# (build-win32/ and build-win64/, as scripts/test-windows.sh makes them):
#
#   kestrane-<version>-windows.zip   64-bit/kestrane.scr, 32-bit/kestrane.scr,
#                                    README.txt and LICENSE.txt
#   kestrane-<version>-setup.exe     the installer (packaging/windows/kestrane.nsi)
#
#   scripts/package-windows.sh [out-dir]     (default: dist/)
#
# Installs what is missing: the MinGW-w64 cross compilers, NSIS and zip.
# The version is the one in CMakeLists.txt's project(), as the builds were
# configured with it.
set -euo pipefail
cd "$(dirname "$0")/.."
repo=$PWD
out=$(realpath -m "${1:-dist}")

packages=(
  cmake ninja-build g++ file nsis zip
  g++-mingw-w64-i686 g++-mingw-w64-x86-64 binutils-mingw-w64-i686 binutils-mingw-w64-x86-64
)
source scripts/lib/packages.sh
ensure_packages package-windows "${packages[@]}"

for arch in win32:i686 win64:x86_64; do
  tree=build-${arch%%:*}
  cmake -S . -B "$tree" -G Ninja -DCMAKE_BUILD_TYPE=Release \
    -DCMAKE_TOOLCHAIN_FILE="$repo/cmake/mingw-w64-${arch#*:}.cmake" >/dev/null
  cmake --build "$tree" --target kestrane >/dev/null
done
# The installer and the zip take their version from the builds they hold,
# so they name the one in the programs' version resources.
source scripts/lib/version.sh
version=$(project_version build-win64)
if [[ "$(project_version build-win32)" != "$version" ]]; then
  echo "package-windows: build-win32 and build-win64 were configured with different versions" >&2
  exit 1
fi
vi_version=$(windows_version "$version")
for expect in "build-win64/kestrane.scr:PE32+ executable (GUI) x86-64" "build-win32/kestrane.scr:PE32 executable (GUI) Intel 80386"; do
  if ! file -b "${expect%%:*}" | grep -q "^${expect#*:}"; then
    echo "package-windows: ${expect%%:*} is not a ${expect#*:}: $(file -b "${expect%%:*}")" >&2
    exit 1
  fi
done

# Files in the zip carry the time of the last commit, so the same sources
# give the same zip.
stamp=${SOURCE_DATE_EPOCH:-$(git log -1 --format=%ct 2>/dev/null || date +%s)}
stage=$repo/build-package-windows
rm -rf "$stage"
mkdir -p "$stage/zip/64-bit" "$stage/zip/32-bit" "$out"
cp build-win64/kestrane.scr "$stage/zip/64-bit/kestrane.scr"
cp build-win32/kestrane.scr "$stage/zip/32-bit/kestrane.scr"
# Notepad before Windows 10 shows a text file with bare LF ends as one line.
sed 's/\r*$/\r/' LICENSE >"$stage/zip/LICENSE.txt"
sed -e "s/@VERSION@/$version/g" -e 's/\r*$/\r/' packaging/windows/README.txt >"$stage/zip/README.txt"
find "$stage/zip" -exec touch -h -d "@$stamp" {} +

zip_file=$out/kestrane-$version-windows.zip
rm -f "$zip_file"
(cd "$stage/zip" && TZ=UTC zip -X -q "$zip_file" README.txt LICENSE.txt 64-bit/kestrane.scr 32-bit/kestrane.scr)

setup=$out/kestrane-$version-setup.exe
makensis -V2 \
  -DVERSION="$version" -DVI_VERSION="$vi_version" \
  -DSCR64="$repo/build-win64/kestrane.scr" -DSCR32="$repo/build-win32/kestrane.scr" \
  -DLICENSE_FILE="$stage/zip/LICENSE.txt" -DICON="$repo/build-win64/resources/kestrane.ico" \
  -DOUTFILE="$setup" packaging/windows/kestrane.nsi

echo "package-windows: $zip_file"
echo "package-windows: $setup"
