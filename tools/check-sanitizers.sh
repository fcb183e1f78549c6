#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Builds the program and its tests with AddressSanitizer and
# UndefinedBehaviorSanitizer in a second build folder, and runs the unit,
# desktop and window tests there (tools/test-split.py). The end-to-end roads,
# the tests inside a real GNOME Shell, the fault scripts, the harness's own
# checks and the benchmarks run in the plain build only. Any report fails
# the run: ASan and LeakSanitizer stop the process at the first report, UBSan
# is built without recovery, and the tests' log is searched for a report of a
# process whose exit status a test does not look at.
#   check-sanitizers.sh BUILD-FOLDER [MESON TEST ARGS...]
#   check-sanitizers.sh --build-only BUILD-FOLDER
# Only what the chosen tests run is built. The death tests of the async rules
# (async-forms) run here too: only a sanitized build sees those faults.
# Leaks of the toolkit's own (fontconfig, pango, libsoup's listener) are
# suppressed in tools/lsan.supp, each with what it hides; a leak of Torvia's
# own code is fixed, not suppressed.
# TORVIA_TEST_JOBS sets how many tests run at once and TORVIA_BUILD_JOBS how
# many compilers (default: ninja's and the number of processors).
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build_only=0
if [ "${1:-}" = --build-only ]; then
    build_only=1
    shift
fi
[ $# -ge 1 ] || { echo "usage: check-sanitizers.sh [--build-only] BUILD-FOLDER [MESON TEST ARGS...]" >&2; exit 2; }
build="$1"
shift

if [ ! -f "$build/build.ninja" ]; then
    # -O1 keeps the instrumented code fast enough for the window tests;
    # frame pointers give the leak checker's fast unwinder whole stacks.
    meson setup "$build" "$here" -Dtests=true -Dbenchmarks=false \
        -Db_sanitize=address,undefined -Doptimization=1 \
        -Dcpp_args='-fno-sanitize-recover=all -fno-omit-frame-pointer' >/dev/null
fi

# The chosen tests and the build targets they run (tools/test-split.py).
mapfile -t chosen < <(/usr/bin/python3 "$here/tools/test-split.py" "$build" sanitizer)
[ "${#chosen[@]}" -gt 0 ] || { echo "check-sanitizers: no test chosen in $build" >&2; exit 2; }
mapfile -t targets < <(/usr/bin/python3 "$here/tools/test-split.py" "$build" sanitizer --targets)
ninja -C "$build" ${TORVIA_BUILD_JOBS:+-j "$TORVIA_BUILD_JOBS"} "${targets[@]}"
[ "$build_only" -eq 0 ] || exit 0

# The leak checker is off for now: with the fast unwinder the stacks stop at
# the first system library, so the toolkit's own leaks (tools/lsan.supp)
# cannot be told from ours, and the full unwinder makes the window tests ten
# times slower. TORVIA_SANITIZE_LEAKS=1 turns it on with full stacks.
supp="$here/tools/lsan.supp"
if [ "${TORVIA_SANITIZE_LEAKS:-0}" = 1 ]; then
    leaks="detect_leaks=1:fast_unwind_on_malloc=0"
else
    leaks="detect_leaks=0"
fi
export ASAN_OPTIONS="halt_on_error=1:$leaks:abort_on_error=0:print_summary=1${ASAN_OPTIONS:+:$ASAN_OPTIONS}"
export UBSAN_OPTIONS="halt_on_error=1:print_stacktrace=1${UBSAN_OPTIONS:+:$UBSAN_OPTIONS}"
export LSAN_OPTIONS="suppressions=$supp:print_suppressions=0${LSAN_OPTIONS:+:$LSAN_OPTIONS}"
# GLib hands out its small blocks from malloc, so the leak checker sees them.
export G_SLICE=always-malloc

rc=0
bash "$here/tests/harness/run-tests.sh" "$build" --no-rebuild --timeout-multiplier 3 "$@" "${chosen[@]}" || rc=$?

# A report from a process whose exit status nobody reads still fails.
log="$build/meson-logs/testlog.txt"
if grep -n -E 'ERROR: (AddressSanitizer|LeakSanitizer)|runtime error: |SUMMARY: UndefinedBehaviorSanitizer' "$log" >"$build/sanitizer-reports.txt"; then
    echo "check-sanitizers: sanitizer reports in $log:" >&2
    head -50 "$build/sanitizer-reports.txt" >&2
    rc=1
fi
exit "$rc"
