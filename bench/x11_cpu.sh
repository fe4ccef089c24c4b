#!/usr/bin/env bash
# What the X11 program costs beside two comparable XScreenSaver hacks (deco,
# qix), each drawing on the root window the way XScreenSaver starts them
# (-root), all in one run:
#
# CPU  under one Xvfb (1024x768x24). A round runs every program in turn for
#      the same time; rounds alternate the order (A B C D, D C B A, ...) so a
#      drift of the machine's load does not favour whoever comes first. What
#      counts is the program's CPU time plus the X server's while it runs
#      (nanoseconds of every thread from /proc/<pid>/task/*/schedstat): work
#      pushed into the server is work all the same. The machine's other load
#      moves every figure; the ratios within a round move much less, so they
#      are what is judged, on the mean of the rounds, with their spread shown.
# peak RSS  of each program on each screen size (/usr/bin/time -f %M).
# start-up  of kestrane -root on each screen size: when its first picture and
#      its first line reach the screen, from the moment it is started
#      (build/bench/first_line, over the DAMAGE extension).
#
# Targets (the script exits with 1 when one is missed):
#   kestrane -speed 26 (the default) plus the server at most half of deco
#   plus the server, and kestrane -speed 30 plus the server below qix;
#   kestrane's peak RSS at most one 32-bit picture of the screen plus 6 MB
#   (6000 KB); its first line on the screen at most 110 ms after its start
#   (the first tick is due at 100 ms), in every start.
#
#   bench/x11_cpu.sh [--seconds N] [--rounds N] [--sizes LIST] [--rss-seconds N]
#                    [--starts N] [--kestrane PATH] [--probe PATH] [--hacks DIR]
#     --seconds     measured CPU time per program and round (default 60)
#     --rounds      CPU rounds (default 3)
#     --sizes       screen sizes for peak RSS and start-up, comma-separated
#                   (default 1024x768,1920x1080,3840x2160)
#     --rss-seconds how long each program runs for its peak RSS (default 5)
#     --starts      starts of kestrane per screen size (default 10)
#     --kestrane    the program (default build/kestrane)
#     --probe       the start-up probe (default build/bench/first_line)
#     --hacks       XScreenSaver's hack folder (default /usr/libexec/xscreensaver;
#                   Debian packages xscreensaver-data and xscreensaver-data-extra)
set -euo pipefail
cd "$(dirname "$0")/.."

seconds=60
rounds=3
sizes=1024x768,1920x1080,3840x2160
rss_seconds=5
starts=10
kestrane=build/kestrane
probe=build/bench/first_line
hacks=/usr/libexec/xscreensaver
warmup=1

usage() { sed -n '/^#   bench/,/^set -euo/p' "$0" | sed '$d; s/^# \{0,1\}//' >&2; exit 2; }
while (($#)); do
  case "$1" in
    --seconds) seconds=${2:?}; shift 2 ;;
    --rounds) rounds=${2:?}; shift 2 ;;
    --sizes) sizes=${2:?}; shift 2 ;;
    --rss-seconds) rss_seconds=${2:?}; shift 2 ;;
    --starts) starts=${2:?}; shift 2 ;;
    --kestrane) kestrane=${2:?}; shift 2 ;;
    --probe) probe=${2:?}; shift 2 ;;
    --hacks) hacks=${2:?}; shift 2 ;;
    *) usage ;;
  esac
done
number='^[0-9]+([.][0-9]+)?$'
[[ "$seconds" =~ $number && "$rss_seconds" =~ $number && "$rounds" =~ ^[1-9][0-9]*$ &&
   "$starts" =~ ^[1-9][0-9]*$ && "$sizes" =~ ^[0-9]+x[0-9]+(,[0-9]+x[0-9]+)*$ ]] || usage
IFS=, read -r -a size_list <<<"$sizes"

for tool in Xvfb /usr/bin/time "$kestrane" "$probe" "$hacks/qix" "$hacks/deco"; do
  if ! command -v "$tool" >/dev/null; then
    echo "x11_cpu: $tool is missing (packages: xvfb, time, xscreensaver-data, xscreensaver-data-extra," \
      "libxdamage-dev for the probe; build: scripts/setup.sh)" >&2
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

# start_server WxH: an Xvfb of that size on a display it names itself once
# it accepts connections; sets xvfb_pid and display.
start_server() {
  rm -f "$work/displayfd"
  mkfifo "$work/displayfd"
  Xvfb -displayfd 3 -screen 0 "$1x24" -nolisten tcp -noreset 3>"$work/displayfd" >"$work/xvfb.log" 2>&1 &
  xvfb_pid=$!
  local n
  if ! read -r -t 15 n <"$work/displayfd"; then
    echo "x11_cpu: Xvfb did not start:" >&2
    cat "$work/xvfb.log" >&2
    exit 1
  fi
  display=":$n"
}
stop_server() {
  kill -TERM "$xvfb_pid" 2>/dev/null || true
  wait "$xvfb_pid" 2>/dev/null || true
  xvfb_pid=
}

# Nanoseconds of CPU (user and system) of every thread of a process so far.
cpu_ns() {
  local sum=0 file ns rest
  for file in /proc/"$1"/task/*/schedstat; do
    read -r ns rest <"$file" || return 1
    sum=$((sum + ns))
  done
  ((sum > 0)) || [[ -d /proc/$1 ]] || return 1
  echo "$sum"
}

# stop_program PID: SIGTERM as XScreenSaver does, SIGKILL if it lingers.
stop_program() {
  kill -TERM "$1" 2>/dev/null || true
  for _ in $(seq 20); do kill -0 "$1" 2>/dev/null || break; sleep 0.1; done
  kill -KILL "$1" 2>/dev/null || true
  wait "$1" 2>/dev/null || true
}

command_of() {
  case "$1" in
    kestrane-26) echo "$kestrane -root -speed 26" ;;
    kestrane-30) echo "$kestrane -root -speed 30" ;;
    kestrane) echo "$kestrane -root" ;;
    qix) echo "$hacks/qix -root" ;;
    deco) echo "$hacks/deco -root" ;;
  esac
}
# A private settings folder: the user's own settings stay untouched.
mkdir -p "$work/config"
run_env=(env -u XSCREENSAVER_WINDOW XDG_CONFIG_HOME="$work/config")
missed=0

# --- CPU ------------------------------------------------------------------------

names=(kestrane-26 kestrane-30 qix deco)
declare -A ns_program ns_server
start_server 1024x768
for ((round = 1; round <= rounds; round++)); do
  order=("${names[@]}")
  if ((round % 2 == 0)); then
    order=()
    for ((i = ${#names[@]} - 1; i >= 0; i--)); do order+=("${names[i]}"); done
  fi
  for name in "${order[@]}"; do
    read -r -a command <<<"$(command_of "$name")"
    "${run_env[@]}" DISPLAY="$display" "${command[@]}" >"$work/$name.log" 2>&1 &
    program_pid=$!
    sleep "$warmup"
    p0=$(cpu_ns "$program_pid") || { echo "x11_cpu: $name ended early:" >&2; cat "$work/$name.log" >&2; exit 1; }
    x0=$(cpu_ns "$xvfb_pid")
    sleep "$seconds"
    p1=$(cpu_ns "$program_pid") || { echo "x11_cpu: $name ended early:" >&2; cat "$work/$name.log" >&2; exit 1; }
    x1=$(cpu_ns "$xvfb_pid")
    stop_program "$program_pid"
    program_pid=
    ns_program[$name,$round]=$((p1 - p0))
    ns_server[$name,$round]=$((x1 - x0))
    echo "x11_cpu: CPU round $round, $name done" >&2
  done
done
stop_server

echo "CPU over ${seconds} s per program and round, ${rounds} round(s), on a 1024x768x24 Xvfb (ms of CPU time)"
printf '%-12s %5s %11s %11s %11s %8s\n' program round "program ms" "X ms" "total ms" "% core"
for name in "${names[@]}"; do
  for ((round = 1; round <= rounds; round++)); do
    awk -v n="$name" -v r="$round" -v p="${ns_program[$name,$round]}" -v x="${ns_server[$name,$round]}" -v s="$seconds" 'BEGIN {
      printf "%-12s %5s %11.1f %11.1f %11.1f %7.2f%%\n", n, r, p / 1e6, x / 1e6, (p + x) / 1e6, 100 * (p + x) / 1e9 / s }'
  done
done
# ratio_line LABEL A B LIMIT STRICT: A's total over B's, per round and over
# the rounds' sums; the verdict is on the sums.
ratio_line() {
  local label=$1 a=$2 b=$3 limit=$4 strict=$5 per_round=() sa=0 sb=0 ta tb
  for ((round = 1; round <= rounds; round++)); do
    ta=$((ns_program[$a,$round] + ns_server[$a,$round]))
    tb=$((ns_program[$b,$round] + ns_server[$b,$round]))
    per_round+=("$(awk -v a="$ta" -v b="$tb" 'BEGIN { printf "%.2f", (b > 0 ? a / b : 99) }')")
    sa=$((sa + ta))
    sb=$((sb + tb))
  done
  awk -v label="$label" -v rounds="${per_round[*]}" -v a="$sa" -v b="$sb" -v limit="$limit" -v strict="$strict" 'BEGIN {
    n = split(rounds, r, " "); lo = r[1]; hi = r[1]
    for (i = 2; i <= n; i++) { if (r[i] < lo) lo = r[i]; if (r[i] > hi) hi = r[i] }
    ratio = b > 0 ? a / b : 99
    ok = strict ? ratio < limit : ratio <= limit
    printf "%-22s %6.2f   rounds: %s (%.2f to %.2f)   target %s %.2f: %s\n", label, ratio, rounds, lo, hi,
      strict ? "<" : "<=", limit, ok ? "met" : "MISSED"
    exit ok ? 0 : 1 }'
}
echo "CPU ratios (program plus X server), over all rounds:"
ratio_line "kestrane-26 / deco" kestrane-26 deco 0.5 0 || missed=1
ratio_line "kestrane-30 / qix" kestrane-30 qix 1 1 || missed=1

# --- Peak RSS and start-up, per screen size ---------------------------------------

declare -A rss
for size in "${size_list[@]}"; do
  start_server "$size"
  for name in kestrane deco qix; do
    read -r -a command <<<"$(command_of "$name")"
    "${run_env[@]}" DISPLAY="$display" /usr/bin/time -f %M -o "$work/rss" "${command[@]}" >"$work/$name.log" 2>&1 &
    time_pid=$!
    sleep "$rss_seconds"
    program_pid=$(cat "/proc/$time_pid/task/$time_pid/children" 2>/dev/null) || true
    if [[ -z "$program_pid" ]]; then
      echo "x11_cpu: $name ended early:" >&2
      cat "$work/$name.log" >&2
      exit 1
    fi
    stop_program "$program_pid"
    wait "$time_pid" 2>/dev/null || true
    program_pid=
    rss[$name,$size]=$(tail -n 1 "$work/rss")
  done
  echo "x11_cpu: peak RSS on $size done" >&2
  DISPLAY="$display" "${run_env[@]}" "$probe" --runs "$starts" -- "$kestrane" -root >"$work/start-$size" 2>&1 || {
    echo "x11_cpu: the start-up probe failed on $size:" >&2
    cat "$work/start-$size" >&2
    exit 1
  }
  echo "x11_cpu: start-up on $size done" >&2
  stop_server
done

echo
echo "Peak RSS (KB, /usr/bin/time -f %M) after ${rss_seconds} s on the root window"
printf '%-11s %9s %9s %9s %16s\n' screen kestrane deco qix "kestrane limit"
for size in "${size_list[@]}"; do
  limit=$(( ${size%x*} * ${size#*x} * 4 / 1024 + 6000 ))
  verdict=met
  ((rss[kestrane,$size] <= limit)) || { verdict=MISSED; missed=1; }
  printf '%-11s %9s %9s %9s %9s %s\n' "$size" "${rss[kestrane,$size]}" "${rss[deco,$size]}" "${rss[qix,$size]}" \
    "$limit" "$verdict"
done

echo
echo "Start-up of kestrane -root, ${starts} starts per screen (ms from its start; first line target <= 110)"
printf '%-11s %26s %32s\n' screen "first picture least/med/max" "first line least/med/max"
for size in "${size_list[@]}"; do
  read -r _ _ _ p_lo _ _ p_med _ _ p_hi _ < <(grep '^first picture' "$work/start-$size")
  read -r _ _ _ l_lo _ _ l_med _ _ l_hi _ < <(grep '^first line' "$work/start-$size")
  verdict=met
  awk -v v="$l_hi" 'BEGIN { exit v <= 110 ? 0 : 1 }' || { verdict=MISSED; missed=1; }
  printf '%-11s %8s %8s %8s %10s %8s %8s  %s\n' "$size" "$p_lo" "$p_med" "$p_hi" "$l_lo" "$l_med" "$l_hi" "$verdict"
done
exit "$missed"
