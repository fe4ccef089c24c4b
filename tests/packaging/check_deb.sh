#!/usr/bin/env bash
# Checks the Debian package scripts/package.sh wrote, as a user would meet it:
#
#   lintian     Debian 12's lintian reports no error and no warning
#   contents    the programs, the hack's link to the program, XScreenSaver's
#               settings file, the compressed man pages and the Debian docs,
#               each with its type and mode, and nothing else
#   install     dpkg -i installs it (its dependencies must be there already),
#               the installed programs answer --version, man finds the pages
#               and they name the package's upstream version
#   purge       dpkg -P leaves nothing behind: /usr, /etc and /var/lib list
#               the same paths before the install and after the purge
#
#   check_deb.sh [package.deb]        (default: the one kestrane_*.deb in dist/)
#
# The install goes into the real system, so it needs root (it asks sudo
# otherwise). Files the package would replace that no package owns (left by
# `cmake --install`, say) are moved aside for the run and put back after it,
# failed or not; a run that was killed is tidied up by the next one.
# tests/xscreensaver/ installs into the same folders: both take the same
# lock, so they never overlap.
set -uo pipefail
export LC_ALL=C
# shellcheck source-path=SCRIPTDIR source=../lib/checks.sh
source "$(dirname "$0")/../lib/checks.sh"
pass_word=ok

readonly LOCK_FILE=/run/lock/kestrane-xscreensaver-test.lock
# Survives a run that was killed before it could clean up.
readonly STATE_DIR=/var/tmp/kestrane-deb-check

if (($# > 1)); then
  echo "usage: $0 [package.deb]" >&2
  exit 2
fi
if (($# == 1)); then
  deb=$1
else
  cd "$(dirname "$0")/../.."
  shopt -s nullglob
  debs=(dist/kestrane_*.deb)
  shopt -u nullglob
  if ((${#debs[@]} != 1)); then
    echo "FAIL: expected one dist/kestrane_*.deb, found ${#debs[@]}: run scripts/package.sh" >&2
    exit 1
  fi
  deb=${debs[0]}
fi
[[ -f "$deb" ]] || { echo "FAIL: no file $deb" >&2; exit 1; }
deb=$(cd "$(dirname "$deb")" && pwd)/$(basename "$deb")

if [[ $(id -u) -ne 0 ]]; then
  echo "check_deb: installing needs root; running under sudo"
  exec sudo -- "$0" "$deb"
fi

for tool in lintian:lintian man:man-db flock:util-linux; do
  command -v "${tool%%:*}" >/dev/null ||
    { echo "FAIL: no ${tool%%:*} (Debian package ${tool##*:}); scripts/package.sh installs it" >&2; exit 1; }
done

package=$(dpkg-deb -f "$deb" Package)
version=$(dpkg-deb -f "$deb" Version)
upstream=${version%-*}
echo "== check_deb: $deb ($package $version)"

# ------------------------------------------------------------------ lintian
# Overridden tags (debian/kestrane.lintian-overrides, each with its reason)
# do not count. On a failure the whole output shows, explanations included.
lintian_out=$(lintian --info --display-info --fail-on error,warning "$deb" 2>&1)
lintian_status=$?
if ((lintian_status != 0)) || grep -qE '^[EW]: ' <<<"$lintian_out"; then
  fail "lintian (status $lintian_status):"
  printf '%s\n' "$lintian_out"
else
  pass "lintian: no error, no warning"
  grep -E '^[IPO]: ' <<<"$lintian_out" | sed 's/^/  /'
fi

# ----------------------------------------------------------------- contents
# "<mode> <owner> <path>[ -> <link target>]" of every file and link.
contents=$(dpkg-deb -c "$deb" | awk '$1 !~ /^d/ {
  line = $1 " " $2; for (i = 6; i <= NF; ++i) line = line " " $i; print line }' | sort)
expected=$(sort <<EOF
-rwxr-xr-x root/root ./usr/bin/kestrane
-rwxr-xr-x root/root ./usr/bin/kestrane-render
lrwxrwxrwx root/root ./usr/libexec/xscreensaver/kestrane -> ../../bin/kestrane
-rw-r--r-- root/root ./usr/share/xscreensaver/config/kestrane.xml
-rw-r--r-- root/root ./usr/share/man/man6/kestrane.6.gz
-rw-r--r-- root/root ./usr/share/man/man1/kestrane-render.1.gz
-rw-r--r-- root/root ./usr/share/doc/kestrane/copyright
-rw-r--r-- root/root ./usr/share/doc/kestrane/changelog.Debian.gz
-rw-r--r-- root/root ./usr/share/lintian/overrides/kestrane
EOF
)
if [[ "$contents" == "$expected" ]]; then
  pass "contents: $(wc -l <<<"$contents") files and links as expected"
else
  fail "contents differ from what is expected (< missing or different, > not expected):"
  diff <(printf '%s\n' "$expected") <(printf '%s\n' "$contents") | grep -E '^[<>]'
fi

# ----------------------------------------------------------- install, purge
# What the package puts on the system (not its folders).
mapfile -t package_files < <(dpkg-deb -c "$deb" | awk '$1 !~ /^d/ { print substr($6, 2) }')

# Paths under /usr, /etc and /var/lib, but not dpkg's journal, triggers and
# backups of its database: those change with any install.
snapshot() {
  find /usr /etc /var/lib -xdev \( -path '/var/lib/dpkg/updates/*' -o -path '/var/lib/dpkg/triggers/*' \
    -o -path '/var/lib/dpkg/*-old' \) -prune -o -printf '%y %p\n' 2>/dev/null | sort
}

installed_state() { dpkg-query -W -f='${db:Status-Status}' "$package" 2>/dev/null; }

# Takes the package away again and puts back what its install moved aside.
# Also used at the start, for a run that was killed before it got here.
undo_install() {
  [[ -d "$STATE_DIR" ]] || return 0
  local state path
  state=$(installed_state)
  if [[ -n "$state" && "$state" != not-installed && -f "$STATE_DIR/installing" ]]; then
    dpkg -P "$package" >"$STATE_DIR/purge-again.log" 2>&1 ||
      echo "FAIL: dpkg -P $package: $(cat "$STATE_DIR/purge-again.log")"
  fi
  if [[ -d "$STATE_DIR/backup" ]]; then
    while IFS= read -r -d '' path; do
      path=${path#"$STATE_DIR/backup"}
      mkdir -p "$(dirname "$path")"
      mv -f "$STATE_DIR/backup$path" "$path"
    done < <(find "$STATE_DIR/backup" ! -type d -print0)
  fi
  rm -rf "$STATE_DIR"
}

cleanup() {
  local status=$?
  trap - EXIT INT TERM
  undo_install
  if ((failed)) || ((status != 0)); then
    echo "check_deb: failed"
    exit 1
  fi
  echo "check_deb: all passed"
  exit 0
}
trap cleanup EXIT
trap 'exit 1' INT TERM

exec {lock_fd}>"$LOCK_FILE"
if ! flock -n "$lock_fd"; then
  echo "waiting for another install test to finish ($LOCK_FILE)"
  flock -w 300 "$lock_fd" || { fail "another run holds $LOCK_FILE for more than 300 s"; exit 1; }
fi
undo_install

state=$(installed_state)
if [[ -n "$state" && "$state" != not-installed ]]; then
  fail "$package is already on this machine ($state); the check installs and purges it, so it must not be: dpkg -P $package"
  exit 1
fi

mkdir -p "$STATE_DIR/backup"
for path in "${package_files[@]}"; do
  [[ -e "$path" || -L "$path" ]] || continue
  if owner=$(dpkg -S "$path" 2>/dev/null); then
    fail "$path belongs to another package (${owner%%:*}): installing $package would clash with it"
    exit 1
  fi
  mkdir -p "$STATE_DIR/backup$(dirname "$path")"
  mv "$path" "$STATE_DIR/backup$path"
  echo "moved aside for the run: $path (no package owns it)"
done

before=$(snapshot)
touch "$STATE_DIR/installing"
if ! install_log=$(dpkg -i "$deb" 2>&1); then
  fail "dpkg -i $deb:"
  printf '%s\n' "$install_log"
  exit 1
fi
state=$(dpkg-query -W -f='${Status} ${Version}' "$package" 2>/dev/null)
if [[ "$state" == "install ok installed $version" ]]; then
  pass "dpkg -i: $state"
else
  fail "after dpkg -i, dpkg says: $state"
fi

# The programs from where the package put them, with no display: --version
# needs none, and an answer means every shared library was found.
for program in /usr/bin/kestrane /usr/libexec/xscreensaver/kestrane /usr/bin/kestrane-render; do
  case "$program" in
    */kestrane-render) want="kestrane-render from kestrane $upstream" ;;
    *) want="kestrane $upstream" ;;
  esac
  got=$(env -u DISPLAY "$program" --version 2>&1)
  if [[ "$got" == "$want" ]]; then
    pass "$program --version: $got"
  else
    fail "$program --version: \"$got\", expected \"$want\""
  fi
done

for page in kestrane:/usr/share/man/man6/kestrane.6.gz kestrane-render:/usr/share/man/man1/kestrane-render.1.gz; do
  got=$(env -u MANPATH man -w "${page%%:*}" 2>&1)
  if [[ "$got" == "${page#*:}" ]]; then
    pass "man -w ${page%%:*}: $got"
    th=$(zcat "$got" | grep -m1 '^\.TH ')
    if grep -qF "\"kestrane $upstream\"" <<<"$th"; then
      pass "${page%%:*}'s man page is for kestrane $upstream"
    else
      fail "${page%%:*}'s man page is not for kestrane $upstream: $th"
    fi
  else
    fail "man -w ${page%%:*}: \"$got\", expected ${page#*:}$(grep -sl 'path-exclude.*/usr/share/man' \
      /etc/dpkg/dpkg.cfg.d/* | sed 's/^/ (dpkg leaves man pages out: /; s/$/)/')"
  fi
done

if ! purge_log=$(dpkg -P "$package" 2>&1); then
  fail "dpkg -P $package:"
  printf '%s\n' "$purge_log"
  exit 1
fi
rm -f "$STATE_DIR/installing"
after=$(snapshot)
state=$(installed_state)
if [[ -n "$state" && "$state" != not-installed ]]; then
  fail "after dpkg -P, dpkg still knows $package as $state"
fi
if [[ "$before" == "$after" ]]; then
  pass "dpkg -P: /usr, /etc and /var/lib as before the install ($(wc -l <<<"$after") paths)"
else
  fail "dpkg -P left /usr, /etc or /var/lib changed (< before the install only, > after the purge only):"
  diff <(printf '%s\n' "$before") <(printf '%s\n' "$after") | grep -E '^[<>]' | head -n 40
fi
