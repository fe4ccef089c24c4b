#!/usr/bin/env bash
# CPU use of the X11 program beside two comparable XScreenSaver hacks, all
# in one run under one Xvfb (1024x768x24), each drawing on the root window
# the way XScreenSaver starts them (-root). A round runs every program in
# turn for the same time; rounds alternate the order (A B C D, D C B A, ...)
# so a drift of the machine's load does not favour whoever comes first.
# What counts is the program's CPU time plus the X server's while it runs
# (utime + stime from /proc/<pid>/stat): work pushed into the server is
# work all the same.
#
#   bench/x11_cpu.sh [--seconds N] [--rounds N] [--kestrane PATH] [--hacks DIR]
#     --seconds  measured time per program and round (default 30)
#     --rounds   number of rounds (default 2)
#     --kestrane the program (default build/kestrane)
#     --hacks    XScreenSaver's hack folder (default /usr/libexec/xscreensaver;
#                Debian packages xscreensaver-data and xscreensaver-data-extra)
set -euo pipefail
cd "$(dirname "$0")/.."

seconds=30
rounds=2
kestrane=build/kestrane
hacks=/usr/libexec/xscreensaver
warmup=1

usage() { sed -n '/^#   bench/,/^set -euo/p' "$0" | sed '$d; s/^# \{0,1\}//' >&2; exit 2; }
while (($#)); do
  case "$1" in
    --seconds) seconds=${2:?}; shift 2 ;;
    --rounds) rounds=${2:?}; shift 2 ;;
    --kestrane) kestrane=${2:?}; shift 2 ;;
    --hacks) hacks=${2:?}; shift 2 ;;
    *) usage ;;
  esac
done
[[ "$seconds" =~ ^[0-9]+([.][0-9]+)?$ && "$rounds" =~ ^[1-9][0-9]*$ ]] || usage

for tool in Xvfb "$kestrane" "$hacks/qix" "$hacks/deco"; do
  if ! command -v "$tool" >/dev/null; then
    echo "x11_cpu: $tool is missing (packages: xvfb, xscreensaver-data, xscreensaver-data-extra; build: scripts/setup.sh)" >&2
    exit 1
  fi
done

work=$(mktemp -d "${TMPDIR:-/tmp}/kestrane-x11-cpu-XXXXXX")
xvfb_pid=
program_pid=
cleanup() {
  [[ -n "$program_pid" ]] && kill -KILL "$program_pid" 2>/dev/null || true
  [[ -n "$xvfb_pid" ]] && kill -TERM "$xvfb_pid" 2>/dev/null || true
  wait 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT
trap 'exit 130' INT TERM

# The server names a free display itself once it accepts connections.
mkfifo "$work/displayfd"
Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp -noreset 3>"$work/displayfd" >"$work/xvfb.log" 2>&1 &
xvfb_pid=$!
if ! read -r -t 15 number <"$work/displayfd"; then
  echo "x11_cpu: Xvfb did not start:" >&2
  cat "$work/xvfb.log" >&2
  exit 1
fi
display=":$number"

# Clock ticks (utime + stime) of a process so far.
cpu_ticks() {
  local stat
  stat=$(cat "/proc/$1/stat") || return 1
  # The command name may hold spaces and parentheses: fields count from
  # the last ')'. utime and stime are fields 14 and 15.
  stat=${stat##*) }
  read -r -a fields <<<"$stat"
  echo $((fields[11] + fields[12]))
}

hz=$(getconf CLK_TCK)
names=(kestrane-26 kestrane-30 qix deco)
command_of() {
  case "$1" in
    kestrane-26) echo "$kestrane -root -speed 26" ;;
    kestrane-30) echo "$kestrane -root -speed 30" ;;
    qix) echo "$hacks/qix -root" ;;
    deco) echo "$hacks/deco -root" ;;
  esac
}

mkdir -p "$work/config"
declare -A sum_program sum_server
results=()
for ((round = 1; round <= rounds; round++)); do
  order=("${names[@]}")
  if ((round % 2 == 0)); then
    order=()
    for ((i = ${#names[@]} - 1; i >= 0; i--)); do order+=("${names[i]}"); done
  fi
  for name in "${order[@]}"; do
    read -r -a command <<<"$(command_of "$name")"
    # A private settings folder: the user's own settings stay untouched.
    env -u XSCREENSAVER_WINDOW DISPLAY="$display" XDG_CONFIG_HOME="$work/config" \
      "${command[@]}" >"$work/$name.log" 2>&1 &
    program_pid=$!
    sleep "$warmup"
    p0=$(cpu_ticks "$program_pid") || { echo "x11_cpu: $name ended early:" >&2; cat "$work/$name.log" >&2; exit 1; }
    x0=$(cpu_ticks "$xvfb_pid")
    sleep "$seconds"
    p1=$(cpu_ticks "$program_pid") || { echo "x11_cpu: $name ended early:" >&2; cat "$work/$name.log" >&2; exit 1; }
    x1=$(cpu_ticks "$xvfb_pid")
    kill -TERM "$program_pid" 2>/dev/null || true
    for _ in $(seq 20); do kill -0 "$program_pid" 2>/dev/null || break; sleep 0.1; done
    kill -KILL "$program_pid" 2>/dev/null || true
    wait "$program_pid" 2>/dev/null || true
    program_pid=
    results+=("$name $round $((p1 - p0)) $((x1 - x0))")
    sum_program[$name]=$((${sum_program[$name]:-0} + p1 - p0))
    sum_server[$name]=$((${sum_server[$name]:-0} + x1 - x0))
    echo "x11_cpu: round $round, $name done" >&2
  done
done

echo "CPU over ${seconds} s per program and round, ${rounds} round(s), 1024x768x24 Xvfb, ${hz} ticks/s"
printf '%-12s %5s %13s %13s %11s %11s %11s %9s\n' program round "prog ticks" "X ticks" "prog s" "X s" "total s" "% core"
for line in "${results[@]}"; do
  read -r name round p x <<<"$line"
  awk -v n="$name" -v r="$round" -v p="$p" -v x="$x" -v hz="$hz" -v s="$seconds" 'BEGIN {
    printf "%-12s %5s %13d %13d %11.2f %11.2f %11.2f %8.1f%%\n", n, r, p, x, p / hz, x / hz, (p + x) / hz, 100 * (p + x) / hz / s }'
done
echo "mean per round:"
for name in "${names[@]}"; do
  awk -v n="$name" -v p="${sum_program[$name]}" -v x="${sum_server[$name]}" -v hz="$hz" -v s="$seconds" -v k="$rounds" 'BEGIN {
    printf "%-12s %5s %13.1f %13.1f %11.2f %11.2f %11.2f %8.1f%%\n", n, "mean", p / k, x / k, p / k / hz, x / k / hz, (p + x) / k / hz, 100 * (p + x) / k / hz / s }'
done
