#!/usr/bin/env bash
# kestrane inside the real XScreenSaver, the way a user meets it: installed
# with `cmake --install`, chosen in ~/.xscreensaver, run by the daemon when
# the screen blanks and by the settings program as its preview.
#
#   xscreensaver_host_test.sh --build <build dir> --out <folder> [--hack NAME]
#
# Screenshots go to <folder>/screenshots/<hack>-*.png, logs to
# <folder>/logs/<hack>/.
#
# --hack names another hack from xscreensaver-data (deco, say) to run the
# same checks on a program that is known to work: when that fails too, the
# trouble is in the machine, not in kestrane. Only kestrane is installed.
#
# XScreenSaver will not run hacks as root, so the daemon and the settings
# program run as a user of the test's own (made once, then reused), on an
# Xvfb of their own. Its settings program reads hack .xml files only from
# /usr/share/xscreensaver/config, so kestrane is installed into the real
# system folders; whatever was there before is put back afterwards, and a lock
# keeps two build trees' runs apart. Must run as root; exits 77 (skipped)
# otherwise.
set -uo pipefail
export LC_ALL=C
# shellcheck source-path=SCRIPTDIR source=../lib/checks.sh
source "$(dirname "$0")/../lib/checks.sh"

readonly SKIP=77
readonly TEST_USER=kestrane-xss
readonly HACK_DIR=/usr/libexec/xscreensaver
readonly CONFIG_DIR=/usr/share/xscreensaver/config
readonly LOCK_FILE=/run/lock/kestrane-xscreensaver-test.lock
# Survives a run that was killed before it could clean up, so the next run
# can still put the system's own files back.
readonly STATE_DIR=/var/tmp/kestrane-xscreensaver-test
# The saver's sixteen colours; lines on black use nothing else.
readonly PALETTE="000000 000080 008000 008080 800000 800080 808000 C0C0C0 808080 0000FF 00FF00 00FFFF FF0000 FF00FF FFFF00 FFFFFF"
# Xvfb's default limit of 256 clients leaves 21 bits of each resource id to
# the client: the rest says which client made a window.
readonly CLIENT_MASK=$((~0x1fffff))

build="" out="" hack=kestrane
while (($#)); do
  case "$1" in
    --build) build=$2; shift 2 ;;
    --out) out=$2; shift 2 ;;
    --hack) hack=$2; shift 2 ;;
    *) echo "usage: $0 --build <dir> --out <dir> [--hack NAME]" >&2; exit 2 ;;
  esac
done
[[ -n "$build" && -n "$out" ]] || { echo "usage: $0 --build <dir> --out <dir> [--hack NAME]" >&2; exit 2; }
build=$(cd "$build" && pwd) || exit 2

if [[ $(id -u) -ne 0 ]]; then
  echo "SKIP: needs root (it installs kestrane where XScreenSaver looks and runs XScreenSaver as a user of its own)"
  exit "$SKIP"
fi

missing=()
for tool in Xvfb:xvfb xscreensaver:xscreensaver xscreensaver-command:xscreensaver \
    xscreensaver-settings:xscreensaver xwininfo:x11-utils xdotool:xdotool import:imagemagick \
    convert-im6.q16:imagemagick setpriv:util-linux flock:util-linux useradd:passwd; do
  command -v "${tool%%:*}" >/dev/null || missing+=("${tool%%:*} (Debian package ${tool##*:})")
done
if [[ "$hack" != kestrane && ! -x "$HACK_DIR/$hack" ]]; then
  missing+=("$HACK_DIR/$hack (Debian packages xscreensaver-data, xscreensaver-data-extra)")
fi
if ((${#missing[@]})); then
  printf 'FAIL: missing %s\n' "${missing[@]}"
  echo "scripts/setup.sh installs them"
  exit 1
fi

shots="$out/screenshots"
logs="$out/logs/$hack"
rm -rf "$logs" "$shots/$hack"-*.png
mkdir -p "$logs" "$shots"
note() { printf '%6s ms  %s\n' "$(($(now_ms) - started_ms))" "$*"; }
started_ms=$(now_ms)

# hold_until <ms>: sleeps until now_ms reaches it.
hold_until() { while (($(now_ms) < $1)); do sleep 0.1; done; }

# ---------------------------------------------------------------- clean-up
work="" xvfb_pid="" daemon_pid="" settings_pids=()

ended() {  # gone, or a zombie nobody reaps yet: either way it runs no more
  local state
  state=$(ps -o stat= -p "$1" 2>/dev/null) || return 0
  [[ "$state" == Z* ]]
}

stop_pids() {
  local pid
  for pid in "$@"; do kill -TERM "$pid" 2>/dev/null; done
  for pid in "$@"; do wait_for 2000 ended "$pid" || kill -KILL "$pid" 2>/dev/null; done
}

# Puts back what the install replaced and removes what it added. Also used
# at the start, for a run that was killed before it got here.
undo_install() {
  [[ -f "$STATE_DIR/installed" ]] || { rm -rf "$STATE_DIR"; return; }
  local path
  while IFS= read -r path; do
    [[ -n "$path" ]] || continue
    rm -f "$path"
    if [[ -e "$STATE_DIR/backup$path" || -L "$STATE_DIR/backup$path" ]]; then
      mv "$STATE_DIR/backup$path" "$path"
    fi
  done <"$STATE_DIR/installed"
  rm -rf "$STATE_DIR"
}

cleanup() {
  local status=$?
  trap - EXIT INT TERM
  ((${#settings_pids[@]})) && stop_pids "${settings_pids[@]}"
  [[ -n "$daemon_pid" ]] && stop_pids "$daemon_pid"
  # Whatever else runs as the test's own user was started by this run
  # (hacks that outlived their parent, helpers): the lock keeps other runs out.
  mapfile -t leftovers < <(pgrep -u "$TEST_USER" 2>/dev/null)
  ((${#leftovers[@]})) && stop_pids "${leftovers[@]}"
  [[ -n "$xvfb_pid" ]] && stop_pids "$xvfb_pid"
  undo_install
  [[ -n "$work" ]] && rm -rf "$work"
  if ((failed)) || ((status != 0 && status != SKIP)); then
    echo "logs: $logs; screenshots: $shots"
    exit 1
  fi
  exit "$status"
}
trap cleanup EXIT
trap 'exit 1' INT TERM

# --------------------------------------------------------- one run at once
exec {lock_fd}>"$LOCK_FILE"
if ! flock -n "$lock_fd"; then
  echo "waiting for another run of this test to finish ($LOCK_FILE)"
  flock -w 150 "$lock_fd" || die "another run holds $LOCK_FILE for more than 150 s"
fi
# A killed run's leftovers: the lock says no other run is using them.
undo_install
rm -rf /tmp/kestrane-xss.*

# ----------------------------------------------------------------- install
if [[ "$hack" == kestrane ]]; then
  # Where `cmake --install` puts things, found by installing into a scratch
  # DESTDIR first: those files are the ones to back up and later remove.
  stage=$(mktemp -d)
  if ! DESTDIR="$stage" cmake --install "$build" >"$logs/install-staged.log" 2>&1; then
    rm -rf "$stage"
    die "cmake --install into a scratch folder failed: $(tail -n 5 "$logs/install-staged.log")"
  fi
  mapfile -t installs < <(cd "$stage" && find . ! -type d | sed 's/^\.//' | sort)
  rm -rf "$stage"
  for wanted in "$HACK_DIR/kestrane" "$CONFIG_DIR/kestrane.xml"; do
    printf '%s\n' "${installs[@]}" | grep -qxF "$wanted" ||
      die "cmake --install puts no $wanted (it installs: ${installs[*]}); XScreenSaver looks only there: configure with the default CMAKE_INSTALL_PREFIX, KESTRANE_HACK_DIR and KESTRANE_HACK_CONFIG_DIR"
  done
  mkdir -p "$STATE_DIR/backup"
  printf '%s\n' "${installs[@]}" >"$STATE_DIR/installed"
  for path in "${installs[@]}"; do
    if [[ -e "$path" || -L "$path" ]]; then
      mkdir -p "$STATE_DIR/backup$(dirname "$path")"
      mv "$path" "$STATE_DIR/backup$path"
    fi
  done
  # The command the README gives.
  cmake --install "$build" >"$logs/install.log" 2>&1 || die "cmake --install $build failed: $(tail -n 5 "$logs/install.log")"
  note "installed ${installs[*]}"
fi

# -------------------------------------------------------------- the user
if ! id -u "$TEST_USER" >/dev/null 2>&1; then
  useradd --system --user-group --no-create-home --home-dir /nonexistent --shell /usr/sbin/nologin "$TEST_USER" ||
    die "useradd $TEST_USER failed"
fi
work=$(mktemp -d /tmp/kestrane-xss.XXXXXX)
chmod 755 "$work"
home="$work/home"
mkdir -p "$home"
chown "$TEST_USER:" "$home"

# writes ~/.xscreensaver with one hack, its command line as given
write_prefs() {
  cat >"$home/.xscreensaver" <<EOF
mode: one
selected: 0
timeout: 0:10:00
cycle: 0:00:00
lock: False
fade: False
unfade: False
splash: False
dpmsEnabled: False
programs: $1 \\n
EOF
  chown "$TEST_USER:" "$home/.xscreensaver"
}

# ------------------------------------------------------------ the display
Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp -noreset 3>"$work/display" >"$logs/xvfb.log" 2>&1 {lock_fd}>&- &
xvfb_pid=$!
display_ready() { [[ -s "$work/display" ]] && [[ $(tail -c 1 "$work/display") == "" ]]; }
wait_for 10000 display_ready || die "Xvfb gave no display number: $(cat "$logs/xvfb.log")"
display=":$(tr -d '\n' <"$work/display")"
export DISPLAY=$display
note "Xvfb on $display"

# The command line that runs a program as the test's user with a clean
# environment, in `as_user`: "${as_user[@]}" program args...
as_user=(setpriv --reuid "$TEST_USER" --regid "$TEST_USER" --clear-groups env -i HOME="$home" USER="$TEST_USER"
         LOGNAME="$TEST_USER" PATH=/usr/local/bin:/usr/bin:/bin DISPLAY="$display" LANG=C.UTF-8)
# Sanitizer builds report through these; the hack inherits them.
for name in ASAN_OPTIONS UBSAN_OPTIONS LSAN_OPTIONS; do
  [[ -n "${!name:-}" ]] && as_user+=("$name=${!name}")
done

# ------------------------------------------------------------ helpers
shot() { import -display "$display" -silent -window "$1" "$2" 2>>"$logs/import.log"; }

# "<non-black palette pixels> <pixels outside the palette> <black pixels>"
count_pixels() {
  convert-im6.q16 "$1" -format %c histogram:info:- | awk -v palette="$PALETTE" '
    BEGIN { n = split(palette, p, " "); for (i = 1; i <= n; ++i) known[p[i]] = 1 }
    {
      count = $1; sub(":", "", count)
      for (i = 2; i <= NF; ++i) if ($i ~ /^#[0-9A-Fa-f]+$/) { hex = toupper(substr($i, 2, 6)); break }
      if (hex == "000000") black += count
      else if (hex in known) coloured += count
      else other += count
    }
    END { print coloured + 0, other + 0, black + 0 }'
}

# Waits until `window` shows what a hack draws; leaves the last picture in
# `file`. kestrane: its lines on black in its palette and nothing else;
# another hack: anything but black.
drawn() {
  local window=$1 file=$2 coloured other black
  shot "$window" "$file" || return 1
  read -r coloured other black < <(count_pixels "$file")
  if [[ "$hack" == kestrane ]]; then
    ((coloured >= 50 && other == 0 && black > 0))
  else
    ((coloured + other >= 50))
  fi
}

# The picture in `file` has nothing but the saver's colours (a picture taken
# later on may be between two figures, so it need not have lines).
only_palette() {
  local coloured other black
  shot "$1" "$2" || return 1
  [[ "$hack" == kestrane ]] || return 0
  read -r coloured other black < <(count_pixels "$2")
  ((other == 0))
}

describe_pixels() {
  local coloured other black
  read -r coloured other black < <(count_pixels "$1")
  echo "$coloured pixels in the saver's colours, $other in other colours, $black black"
}

# The X clients that made the windows on the screen, as resource-id bases.
window_bases() {
  xwininfo -root -tree | grep -oE '^ +0x[0-9a-f]+' | while read -r id; do
    printf '0x%x\n' $((id & CLIENT_MASK))
  done | sort -u
}

# The hack made no X window: every window on the screen belongs to a client
# in `allowed` (XScreenSaver's own, the settings program's, the server's), and
# none is of the hack's class.
check_no_own_windows() {
  local phase=$1; shift
  local tree line id base allowed=" $* "
  tree=$(xwininfo -root -tree)
  printf '%s\n' "$tree" >"$logs/windows-$phase.txt"
  while IFS= read -r line; do
    id=$(grep -oE '^ +0x[0-9a-f]+' <<<"$line") || continue
    base=$(printf '0x%x' $((id & CLIENT_MASK)))
    [[ "$allowed" == *" $base "* ]] || fail "$phase: a window of a client other than XScreenSaver's:$line"
    if grep -qiE '\("[^"]*('"$hack"'|KestraneScreenSaver)[^"]*" "|\("[^"]*" "[^"]*('"$hack"'|KestraneScreenSaver)' <<<"$line"; then
      fail "$phase: a window of the hack's class:$line"
    fi
  done <<<"$tree"
}

env_of() { tr '\0' '\n' <"/proc/$1/environ" 2>/dev/null | grep -E "^$2=" | cut -d= -f2-; }
argv_of() { tr '\0' ' ' <"/proc/$1/cmdline" 2>/dev/null; }

# Lines in `log` from byte `from` on that XScreenSaver did not write: what
# the hacks it ran wrote to stderr.
foreign_lines() {
  tail -c +"$(($2 + 1))" "$1" | grep -vE '^(xscreensaver(-gfx|-auth|-systemd|-settings)?: |\(xscreensaver-settings:[0-9]+\)|$)'
}
# XScreenSaver's word that the hack ended by itself or crashed. After it
# sent SIGTERM itself, a hack that dies of it "exited normally with SIGTERM":
# the one orderly end. (One that exits 0 instead is reported as "exited
# abnormally with status 0", with -verbose, when XScreenSaver reaps it.)
hack_died_lines() {
  tail -c +"$(($2 + 1))" "$1" | awk -v hack="$hack" '
    match($0, /killing pid [0-9]+/) { killed[substr($0, RSTART + 12, RLENGTH - 12)] = 1; next }
    match($0, /child pid [0-9]+ \([^)]*\)/) {
      pid = $0; sub(/.*child pid /, "", pid); sub(/ .*/, "", pid)
      name = $0; sub(/.*child pid [0-9]+ \(/, "", name); sub(/\).*/, "", name); sub(/.*\//, "", name)
      if (name != hack) next
      if ((pid in killed) && $0 ~ /exited normally with SIGTERM$/) next
      print; found = 1
    }
    END { exit !found }'
}

# ----------------------------------------------------- the daemon's part
write_prefs "$hack -root"
daemon_log="$logs/xscreensaver.log"
"${as_user[@]}" xscreensaver -no-splash -verbose >"$daemon_log" 2>&1 {lock_fd}>&- &
daemon_pid=$!
wait_for 15000 xscreensaver-command -time >/dev/null 2>&1 || die "xscreensaver did not answer: $(tail -n 20 "$daemon_log")"
note "xscreensaver runs (pid $daemon_pid)"
read -ra xss_bases < <(window_bases | tr '\n' ' ')

log_mark=$(stat -c %s "$daemon_log")
xscreensaver-command -activate >>"$logs/xscreensaver-command.log" 2>&1 || die "xscreensaver-command -activate failed"
note "xscreensaver-command -activate"

hack_pid=""
find_saver_hack() {
  local gfx
  # The daemon's drawing process (its name is longer than pgrep matches).
  for gfx in $(pgrep -P "$daemon_pid"); do
    [[ "$(argv_of "$gfx")" == xscreensaver-gfx* ]] || continue
    hack_pid=$(pgrep -P "$gfx" -x "$hack" | head -n 1)
    [[ -n "$hack_pid" ]] && return 0
  done
  hack_died_lines "$daemon_log" "$log_mark" >/dev/null && return 0  # no use waiting
  return 1
}
wait_for 10000 find_saver_hack
if [[ -z "$hack_pid" ]]; then
  die "XScreenSaver runs no $hack; its log says:
$(tail -c +"$((log_mark + 1))" "$daemon_log" | tail -n 15)"
fi
hack_found_ms=$(now_ms)
if ended "$hack_pid"; then
  sleep 0.3  # for XScreenSaver to say why
  die "$hack ended as soon as XScreenSaver started it; its log says:
$(tail -c +"$((log_mark + 1))" "$daemon_log" | tail -n 5)"
fi
hack_window=$(env_of "$hack_pid" XSCREENSAVER_WINDOW)
note "XScreenSaver's child: pid $hack_pid, argv: $(argv_of "$hack_pid")"
note "  XSCREENSAVER_WINDOW=$hack_window PATH=$(env_of "$hack_pid" PATH)"
note "  program: $(readlink "/proc/$hack_pid/exe")"
# kestrane's hack is a link to /usr/bin/kestrane: the process runs the file
# it leads to.
[[ "$(readlink "/proc/$hack_pid/exe")" == "$(readlink -f "$HACK_DIR/$hack")" ]] ||
  fail "the hack is not the installed $HACK_DIR/$hack ($(readlink -f "$HACK_DIR/$hack"))"
[[ -n "$hack_window" ]] || die "XScreenSaver named no window in XSCREENSAVER_WINDOW"

saver_shot="$shots/$hack-xscreensaver.png"
if wait_for 10000 drawn root "$saver_shot"; then
  note "drawn on the screen: $(describe_pixels "$saver_shot")"
else
  fail "no drawing of $hack on the screen within 10 s: $(describe_pixels "$saver_shot")"
fi
check_no_own_windows xscreensaver "${xss_bases[@]}" "$(printf '0x%x' $((hack_window & CLIENT_MASK)))"
# A while of drawing, long enough for a hack that dies after its first
# picture to be seen doing so; the screenshot kept is the last one.
hold_until $((hack_found_ms + 1500))
ended "$hack_pid" && die "$hack ended while the screen was blanked:
$(tail -c +"$((log_mark + 1))" "$daemon_log" | tail -n 10)"
only_palette root "$saver_shot" || fail "the screen after a while: $(describe_pixels "$saver_shot")"

xscreensaver-command -deactivate >>"$logs/xscreensaver-command.log" 2>&1 || die "xscreensaver-command -deactivate failed"
deactivated_ms=$(now_ms)
if wait_for 1000 ended "$hack_pid"; then
  note "$hack ended $(($(now_ms) - deactivated_ms)) ms after xscreensaver-command -deactivate"
else
  fail "$hack (pid $hack_pid) still runs 1 s after xscreensaver-command -deactivate"
fi
sleep 0.2  # the last words of an ending process still on their way to the log
if stderr=$(foreign_lines "$daemon_log" "$log_mark"); then
  fail "$hack wrote to stderr under XScreenSaver:
$stderr"
fi
if died=$(hack_died_lines "$daemon_log" "$log_mark"); then
  fail "XScreenSaver says $hack ended badly:
$died"
fi

# ---------------------------------------------------- the settings' part
# The preview of the selected hack, closed two ways: with the Close button
# (the settings program ends its preview with SIGTERM) and by killing the
# settings program, which takes the preview's window with it.
#
# For kestrane the command line is the one the Settings... dialog writes when
# its speed slider is moved: single-dash options; the preview adds
# --window-id.
if [[ "$hack" == kestrane ]]; then
  settings_line="kestrane -root -speed 14"
  closings=(close_button kill_settings)
else
  settings_line="$hack -root"
  closings=(close_button)
fi
write_prefs "$settings_line"

# The Close button sits in the bottom right corner of the main window, the
# preview window's parent.
close_button() {
  local preview=$1 parent x y w h
  parent=$(xwininfo -id "$preview" -tree | awk '/Parent window id:/ { print $4 }')
  read -r x y w h < <(xwininfo -id "$parent" | awk '
    /Absolute upper-left X:/ { x = $4 } /Absolute upper-left Y:/ { y = $4 }
    /Width:/ { w = $2 } /Height:/ { h = $2 } END { print x, y, w, h }')
  xdotool mousemove $((x + w - 49)) $((y + h - 23)) click 1
}
kill_settings() { kill -TERM "$settings_pid"; }

for closing in "${closings[@]}"; do
  settings_log="$logs/xscreensaver-settings-$closing.log"
  "${as_user[@]}" xscreensaver-settings >"$settings_log" 2>&1 {lock_fd}>&- &
  settings_pid=$!
  settings_pids+=("$settings_pid")
  preview_pid=""
  find_preview() { preview_pid=$(pgrep -P "$settings_pid" -x "$hack" | head -n 1); [[ -n "$preview_pid" ]]; }
  if ! wait_for 20000 find_preview; then
    fail "xscreensaver-settings ran no $hack preview within 20 s: $(tail -n 5 "$settings_log")"
    continue
  fi
  preview_window=$(env_of "$preview_pid" XSCREENSAVER_WINDOW)
  note "settings' preview ($closing): pid $preview_pid, argv: $(argv_of "$preview_pid")"
  note "  XSCREENSAVER_WINDOW=$preview_window"
  preview_shot="$shots/$hack-preview-$closing.png"
  preview_found_ms=$(now_ms)
  if wait_for 10000 drawn "$preview_window" "$preview_shot"; then
    note "drawn in the preview: $(describe_pixels "$preview_shot")"
  else
    fail "no drawing of $hack in the preview within 10 s: $(describe_pixels "$preview_shot")"
  fi
  check_no_own_windows "settings-$closing" "${xss_bases[@]}" "$(printf '0x%x' $((preview_window & CLIENT_MASK)))"
  hold_until $((preview_found_ms + 1000))
  ended "$preview_pid" && fail "the $hack preview ended by itself: $(tail -n 5 "$settings_log")"
  only_palette "$preview_window" "$preview_shot" || fail "the preview after a while: $(describe_pixels "$preview_shot")"
  shot root "$shots/$hack-settings-$closing.png"

  "$closing" "$preview_window"
  closed_ms=$(now_ms)
  if wait_for 2000 ended "$preview_pid"; then
    note "preview ended $(($(now_ms) - closed_ms)) ms after $closing"
  else
    fail "the $hack preview (pid $preview_pid) still runs 2 s after $closing"
  fi
  wait_for 3000 ended "$settings_pid" || fail "xscreensaver-settings still runs 3 s after $closing"
  sleep 0.2
  if stderr=$(foreign_lines "$settings_log" 0); then
    fail "the $hack preview wrote to stderr ($closing):
$stderr"
  fi
done

if ((failed)); then
  echo "$failed check(s) failed"
else
  note "all checks passed"
fi
