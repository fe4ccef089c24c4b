# Sourced by the scripts: installs the Debian packages a script needs.
#
#   ensure_packages <who> <package>...
#
# Installs only what is missing, with sudo unless already root, updating the
# package lists once per script run. A package of another architecture
# (wine32:i386) adds that architecture first. Says what it installs, as
# "<who>: installing ...".

# What building and running the two Linux programs needs.
program_packages=(
  cmake ninja-build g++ cpp pkg-config
  libpng-dev libgif-dev                                # kestrane-render's pictures
  libfreetype-dev libfontconfig-dev fonts-dejavu-core  # dialog text
  libx11-dev libxext-dev libxrandr-dev libxinerama-dev # the X11 program
  libwayland-dev wayland-protocols libxkbcommon-dev    # ... natively on Wayland too
  x11-utils                                            # xdpyinfo: is there a display to run on?
  binutils-mingw-w64-x86-64                            # windres compiles the resources on every build
)

ensure_packages() {
  local who=$1 package
  shift
  local missing=()
  for package in "$@"; do
    dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed" || missing+=("$package")
  done
  ((${#missing[@]})) || return 0
  echo "$who: installing ${missing[*]}"
  local as_root=()
  [ "$(id -u)" -eq 0 ] || as_root=(sudo)
  local foreign=0
  for package in "${missing[@]}"; do
    case "$package" in
      *:i386)
        if ! dpkg --print-foreign-architectures | grep -qx i386; then
          "${as_root[@]}" dpkg --add-architecture i386
          foreign=1
        fi
        ;;
    esac
  done
  if [ -z "${KESTRANE_APT_UPDATED:-}" ] || ((foreign)); then
    "${as_root[@]}" apt-get update -qq
    export KESTRANE_APT_UPDATED=1
  fi
  DEBIAN_FRONTEND=noninteractive "${as_root[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
}

# ensure_build_dependencies <who> <source-dir>: the Build-Depends of the
# Debian package in <source-dir>/debian/control.
ensure_build_dependencies() {
  local who=$1 source=$2
  if ! dpkg-checkbuilddeps "$source/debian/control" >/dev/null 2>&1; then
    echo "$who: installing the package's build dependencies"
    local as_root=()
    [ "$(id -u)" -eq 0 ] || as_root=(sudo)
    if [ -z "${KESTRANE_APT_UPDATED:-}" ]; then
      "${as_root[@]}" apt-get update -qq
      export KESTRANE_APT_UPDATED=1
    fi
    DEBIAN_FRONTEND=noninteractive "${as_root[@]}" apt-get build-dep -y -qq --no-install-recommends "$source" >/dev/null
  fi
}
