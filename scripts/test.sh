#!/usr/bin/env bash
# Sets everything up, builds, and runs every test: the unit and end-to-end
# tests, the same tests under AddressSanitizer and UndefinedBehaviorSanitizer,
# a short bounded run of each fuzz target, the Windows builds under Wine, and
# the release packages (scripts/package.sh): the Debian one checked with lintian
# and installed and purged by dpkg, the Windows installer and zip under Wine.
#
# The end-to-end tests run real programs against real clocks on a shared
# machine, so a test that fails is run once more before the run counts as
# failed: a fault shows both times, a stall of the machine does not. (The
# unit tests run on virtual time and give the same result every time.)
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh
jobs=$(nproc)

# run_tests <tree>: the tests on virtual time give the same result every
# time, so they run once; the end-to-end ones (labels x11 and wayland) get
# one retry.
run_tests() {
  ctest --test-dir "$1" --output-on-failure -j "$jobs" -LE 'x11|wayland'
  ctest --test-dir "$1" --output-on-failure -j "$jobs" -L 'x11|wayland' --repeat until-pass:2
}

echo "== tests"
run_tests build

echo "== the Linux program with one display each (X11 alone, Wayland alone)"
for display in x11 wayland; do
  tree=build-$display-only
  other=$([ "$display" = x11 ] && echo WAYLAND || echo X11)
  cmake -S . -B "$tree" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKESTRANE_TESTS=OFF -DKESTRANE_BENCH=OFF \
    -DKESTRANE_$other=OFF >/dev/null
  cmake --build "$tree" --target kestrane
  "$tree/kestrane" --version
  # Asked for by name, the display this build lacks is refused with a reason.
  lacking=$([ "$display" = x11 ] && echo wayland || echo x11)
  if KESTRANE_DISPLAY=$lacking "$tree/kestrane" /s 2>"$tree/lacking.log" ||
      ! grep -q "this build of kestrane has no" "$tree/lacking.log"; then
    cat "$tree/lacking.log"
    echo "test: the $display-only program does not refuse $lacking" >&2
    exit 1
  fi
done

echo "== tests under AddressSanitizer and UndefinedBehaviorSanitizer"
cmake -S . -B build-sanitize -G Ninja -DCMAKE_BUILD_TYPE=Debug -DKESTRANE_SANITIZE=ON -DKESTRANE_BENCH=OFF >/dev/null
cmake --build build-sanitize
ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
  LSAN_OPTIONS=suppressions=$PWD/tests/lsan.supp run_tests build-sanitize

echo "== fuzzing (bounded)"
cmake -S . -B build-fuzz -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKESTRANE_FUZZ=ON -DKESTRANE_TESTS=OFF \
  -DKESTRANE_BENCH=OFF -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ >/dev/null
cmake --build build-fuzz
for fuzzer in build-fuzz/fuzz/*_fuzz; do
  name=$(basename "$fuzzer")
  corpus=build-fuzz/corpus/$name
  artifacts=build-fuzz/artifacts/$name/
  log=build-fuzz/$name.log
  mkdir -p "$corpus" "$artifacts"
  if ! "$fuzzer" -max_total_time="${KESTRANE_FUZZ_SECONDS:-30}" -print_final_stats=0 \
      -artifact_prefix="$artifacts" "$corpus" >"$log" 2>&1; then
    cat "$log"
    echo "test: $name found a fault; the input that shows it is in $artifacts" >&2
    exit 1
  fi
  tail -n 2 "$log"
done
scripts/test-windows.sh

echo "== packages"
scripts/package.sh
# Installs into the system like the XScreenSaver test above, so never beside it.
tests/packaging/check_deb.sh
scripts/test-windows-packages.sh
echo "test: all passed"
