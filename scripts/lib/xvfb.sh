# Sourced by the scripts that test under an X server of their own.
#
# start_xvfb <who> <dir> <name> <width>x<height> [Xvfb option...]: starts an
# Xvfb with that screen, its log in <dir>/<name>.log, and puts its display
# (":N") in $xvfb_display and its process in the array xvfb_pids (the
# caller's cleanup kills them). The server picks a free display number and
# writes it to file descriptor 3. Without -noreset it would forget its RandR
# monitors each time its last client leaves.
start_xvfb() {
  local who=$1 dir=$2 name=$3 size=$4 pid deadline
  shift 4
  rm -f "$dir/$name.display"
  Xvfb -displayfd 3 -screen 0 "${size}x24" -nolisten tcp -noreset "$@" 3>"$dir/$name.display" \
    >"$dir/$name.log" 2>&1 &
  pid=$!
  xvfb_pids+=("$pid")
  deadline=$((SECONDS + 20))
  until [ -s "$dir/$name.display" ]; do
    if ((SECONDS >= deadline)) || ! kill -0 "$pid" 2>/dev/null; then
      echo "$who: Xvfb did not start"; cat "$dir/$name.log"; exit 1
    fi
    sleep 0.1
  done
  xvfb_display=:$(head -n 1 "$dir/$name.display")
}
