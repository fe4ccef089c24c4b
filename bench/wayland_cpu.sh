#!/usr/bin/env bash
# CPU use of the full-screen saver (kestrane /s, the stored or default speed)
# natively on Wayland, under a headless sway (1024x768, the pixman renderer),
# beside the same saver on X11 under Xvfb (1024x768x24), one after the other
# in one run. What counts is the program's CPU time plus the display
# server's while it runs (utime + stime from /proc/<pid>/stat): pixels the
# compositor copies and composes are work all the same.
#
#   bench/wayland_cpu.sh [--seconds N] [--kestrane PATH]
#     --seconds  measured time per display (default 30)
#     --kestrane the program (default build/kestrane)
#
# sway refuses to run as root: run as root, the script runs it as the user
# kestrane-sway (made by the Wayland tests; made here when missing).
set -euo pipefail
cd "$(dirname "$0")/.."

seconds=30
kestrane=build/kestrane
usage() { sed -n '/^#   bench/,/^# sway/p' "$0" | sed '$d; s/^# \{0,1\}//' >&2; exit 2; }
while (($#)); do
  case "$1" in
    --seconds) seconds=${2:?}; shift 2 ;;
    --kestrane) kestrane=${2:?}; shift 2 ;;
    *) usage ;;
  esac
done
[[ "$seconds" =~ ^[0-9]+$ ]] || usage
for tool in sway Xvfb "$kestrane"; do
  command -v "$tool" >/dev/null || { echo "wayland_cpu: $tool is missing (scripts/setup.sh)" >&2; exit 1; }
done

work=$(mktemp -d "${TMPDIR:-/tmp}/kestrane-wayland-cpu-XXXXXX")
chmod 755 "$work"
pids=()
cleanup() {
  for pid in "${pids[@]}"; do kill -TERM "$pid" 2>/dev/null || true; done
  wait 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT
trap 'exit 130' INT TERM

cpu_ticks() {
  local stat
  stat=$(cat "/proc/$1/stat") || return 1
  stat=${stat##*) }
  read -r -a fields <<<"$stat"
  echo $((fields[11] + fields[12]))
}
hz=$(getconf CLK_TCK)

# measure <label> <server pid> <env...>: runs the saver for the measured
# time (after a second to settle) and prints the CPU share of it and the server.
measure() {
  local label=$1 server=$2
  shift 2
  mkdir -p "$work/config-$label"
  env -u WAYLAND_DISPLAY -u DISPLAY "$@" XDG_CONFIG_HOME="$work/config-$label" "$kestrane" /s 2>"$work/$label.err" &
  local saver=$!
  pids+=("$saver")
  sleep 1
  kill -0 "$saver" 2>/dev/null || { echo "wayland_cpu: kestrane ended on $label:" >&2; cat "$work/$label.err" >&2; exit 1; }
  local s0 x0 s1 x1
  s0=$(cpu_ticks "$saver"); x0=$(cpu_ticks "$server")
  sleep "$seconds"
  s1=$(cpu_ticks "$saver"); x1=$(cpu_ticks "$server")
  kill -TERM "$saver"; wait "$saver" 2>/dev/null || true
  awk -v l="$label" -v s=$((s1 - s0)) -v x=$((x1 - x0)) -v hz="$hz" -v t="$seconds" 'BEGIN {
    printf "%-8s kestrane %5.2f%%  server %5.2f%%  together %5.2f%% of one core\n", l,
      100 * s / hz / t, 100 * x / hz / t, 100 * (s + x) / hz / t }'
}

# Wayland: a headless sway.
run="$work/run"
mkdir -p "$run"
chmod 700 "$run"
as_user=()
if [ "$(id -u)" -eq 0 ]; then
  id kestrane-sway >/dev/null 2>&1 || useradd --system --no-create-home --shell /usr/sbin/nologin kestrane-sway
  chown kestrane-sway "$run"
  as_user=(setpriv --reuid="$(id -u kestrane-sway)" --regid="$(id -g kestrane-sway)" --clear-groups)
fi
printf 'xwayland disable\noutput HEADLESS-1 mode 1024x768 position 0 0\n' >"$work/sway.conf"
env -i PATH="$PATH" HOME="$work" XDG_RUNTIME_DIR="$run" WLR_BACKENDS=headless WLR_RENDERER=pixman \
  WLR_LIBINPUT_NO_DEVICES=1 "${as_user[@]}" sway -c "$work/sway.conf" >"$work/sway.log" 2>&1 &
sway_pid=$!
pids+=("$sway_pid")
for _ in $(seq 100); do
  socket=$(cd "$run" && ls wayland-? 2>/dev/null | head -1 || true)
  [ -n "$socket" ] && break
  sleep 0.1
done
[ -n "$socket" ] || { echo "wayland_cpu: sway did not start:" >&2; cat "$work/sway.log" >&2; exit 1; }
# setpriv execs sway: the pid is sway's.
measure wayland "$sway_pid" XDG_RUNTIME_DIR="$run" WAYLAND_DISPLAY="$socket"

# X11: Xvfb.
mkfifo "$work/displayfd"
Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp -noreset 3>"$work/displayfd" >"$work/xvfb.log" 2>&1 &
xvfb_pid=$!
pids+=("$xvfb_pid")
read -r -t 15 number <"$work/displayfd" || { echo "wayland_cpu: Xvfb did not start" >&2; exit 1; }
measure x11 "$xvfb_pid" DISPLAY=":$number"
