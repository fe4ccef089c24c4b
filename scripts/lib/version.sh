# Sourced by the scripts: the program's version, which is written once, in
# project(VERSION) of the top-level CMakeLists.txt.
#
#   project_version [build-tree]   prints it (3.32): the one a build tree was
#                                  configured with, or without one, the one
#                                  CMakeLists.txt says now
#   windows_version <version>      the same in the four parts of a Windows
#                                  version resource (3.32.0.0)

project_version() {
  local version
  if (($#)); then
    version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$1/CMakeCache.txt" 2>/dev/null)
  else
    version=$(sed -nE 's/^[[:space:]]*project\([[:space:]]*kestrane[[:space:]]+VERSION[[:space:]]+([0-9][0-9.]*).*/\1/p' \
      "$(dirname "${BASH_SOURCE[0]}")/../../CMakeLists.txt")
  fi
  if [[ ! "$version" =~ ^[0-9]+(\.[0-9]+)*$ ]]; then
    echo "project_version: no version in ${1:-the project() of CMakeLists.txt}${1:+/CMakeCache.txt}" >&2
    return 1
  fi
  echo "$version"
}

windows_version() {
  local version=$1
  while [[ $(tr -cd . <<<"$version") != ... ]]; do version+=.0; done
  echo "$version"
}
