# shellcheck shell=bash
# Sourced by the shell test suites (tests/windows/, tests/packaging/,
# tests/xscreensaver/): one line per check, counted, and waiting with a
# deadline for processes and for what they do.
#
# A line reads "PASS <label>: <check>" or "FAIL <label>: <check> (<detail>)",
# the label saying what the checks are about (a build, a prefix) and left
# out when empty. `summary` closes with "N passed, M failed".

passed=0
failed=0
skipped=0
label=""
# The word a passed check's line starts with; check_deb.sh says "ok".
pass_word=PASS
# Background processes that stop_all ends.
pids=()

pass() { echo "$pass_word${label:+ $label}: $1"; passed=$((passed + 1)); }
fail() { echo "FAIL${label:+ $label}: $1${2:+ ($2)}"; failed=$((failed + 1)); }
skip() { echo "SKIP${label:+ $label}: $1 ($2)"; skipped=$((skipped + 1)); }
# Stops the run: what follows depends on this step.
die() { fail "$@"; exit 1; }
check() {  # check <name> <detail-if-failed> <command>...
    local name=$1 detail=$2
    shift 2
    if "$@"; then pass "$name"; else fail "$name" "$detail"; fi
}

# "N passed, M failed" (", K skipped" when a check could not run here); true
# when none failed.
summary() {
    if ((skipped)); then
        echo "$passed passed, $failed failed, $skipped skipped"
    else
        echo "$passed passed, $failed failed"
    fi
    ((failed == 0))
}

# Milliseconds since the epoch, to tell how quickly something happened.
now_ms() { local t=${EPOCHREALTIME/./}; echo $((10#$t / 1000)); }

# wait_for <milliseconds> <command>...: polls until the command succeeds;
# false when it has not by then.
wait_for() {
    local deadline=$(($(now_ms) + $1))
    shift
    until "$@"; do
        (($(now_ms) >= deadline)) && return 1
        sleep 0.05
    done
}

# For processes this shell started.
running() { kill -0 "$1" 2>/dev/null; }
not_running() { ! running "$1"; }

# ends_within <pid> <seconds>: true when the process has ended by then; its
# exit status is then in $status.
ends_within() {
    wait_for $(($2 * 1000)) not_running "$1" || return 1
    wait "$1"
    # shellcheck disable=SC2034  # for the caller
    status=$?
    return 0
}

# Ends what is in `pids` and forgets it.
stop_all() {
    local pid
    for pid in "${pids[@]}"; do
        kill "$pid" 2>/dev/null && wait "$pid" 2>/dev/null
    done
    pids=()
}
