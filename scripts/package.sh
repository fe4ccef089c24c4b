#!/usr/bin/env bash
# Builds the release artefacts into dist/, which it empties first:
#
#   kestrane_<version>_<arch>.deb   the Debian package, built the Debian way
#                                   (dpkg-buildpackage on debian/) from a clean
#                                   copy of the sources, so neither an existing
#                                   build/ nor the build's litter is involved
#   the Windows artefacts           by scripts/package-windows.sh, when present
#   SHA256SUMS                      of every file above (`sha256sum -c` reads it)
#
# Installs the Debian packages it needs, as scripts/setup.sh does, and those
# of tests/packaging/check_deb.sh, which checks the package.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
dist=$root/dist

source scripts/lib/packages.sh

rm -rf "$dist"
mkdir -p "$dist"

# ------------------------------------------------------------ Debian
ensure_packages package build-essential dpkg-dev debhelper fakeroot
# For tests/packaging/check_deb.sh, which runs on what this writes.
ensure_packages package lintian man-db

# The package's upstream version is the program's own (project(VERSION)),
# which is also what `kestrane --version` prints. debian/changelog spells it
# out: they must agree before anything is built.
source scripts/lib/version.sh
ensure_packages package cmake
project=$(project_version)
cmake -DVERSION="$project" -DSOURCE_DIR="$root" -P cmake/check_version_literals.cmake >/dev/null
version=$(dpkg-parsechangelog -l debian/changelog -S Version)
upstream=${version%-*}
arch=$(dpkg-architecture -qDEB_HOST_ARCH)
deb=kestrane_${version}_${arch}.deb

# dpkg-buildpackage builds inside the tree it is given (obj-*/, debian/kestrane/,
# stamps) and writes its results next to it, so it gets a copy: the files git
# knows of, as they are in the working tree (edits and new files included),
# or, outside a git checkout, everything but build trees and results.
work=$(mktemp -d "${TMPDIR:-/tmp}/kestrane-package.XXXXXX")
trap 'rm -rf "$work"' EXIT
src=$work/kestrane-$upstream
mkdir "$src"
if git -C "$root" rev-parse --is-inside-work-tree >/dev/null 2>&1; then
  git -C "$root" ls-files -z --cached --others --exclude-standard |
    while IFS= read -r -d '' f; do [[ -e "$f" || -L "$f" ]] && printf '%s\0' "$f"; done |
    tar -C "$root" --null -T - -cf - | tar -C "$src" -xf -
else
  tar -C "$root" --exclude=./.git --exclude='./build*' --exclude=./dist --exclude='./obj-*' -cf - . |
    tar -C "$src" -xf -
fi

# Installed files keep their source's time, and dpkg-deb only pulls times
# after debian/changelog's back to it: from the changelog's time on every
# file, the same sources give the same package, whenever they were checked out.
find "$src" -exec touch -h -d "@$(dpkg-parsechangelog -l debian/changelog -S Timestamp)" {} +

# The build dependencies come from debian/control, the one list of them.
ensure_build_dependencies package "$src"

echo "== package: $deb"
# No debug-symbol package: nothing ships it.
(cd "$src" && DEB_BUILD_OPTIONS="noddebs ${DEB_BUILD_OPTIONS:-}" dpkg-buildpackage -b -us -uc -Jauto)
cp "$work/$deb" "$dist/"

# ------------------------------------------------------------ Windows
# scripts/package-windows.sh <dist dir> writes the Windows zip and installer
# into the folder it is given; it installs what it needs itself.
if [[ -x scripts/package-windows.sh ]]; then
  echo "== package: Windows"
  scripts/package-windows.sh "$dist"
fi

# ------------------------------------------------------------ checksums
(cd "$dist" && find . -maxdepth 1 -type f ! -name SHA256SUMS -printf '%f\n' | LC_ALL=C sort |
  xargs -r -d '\n' sha256sum >SHA256SUMS)
echo "package: dist/"
sed 's/^/  /' "$dist/SHA256SUMS"
