#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Builds the program and its tests with AddressSanitizer and
# UndefinedBehaviorSanitizer in a second build folder, and runs the unit,
# desktop and window tests there (by their suites: tools/test-split.py). The end-to-end roads,
# the tests inside a real GNOME Shell, the fault scripts, the harness's own
# checks and the benchmarks run in the plain build only. Any report fails
# the run: ASan and LeakSanitizer stop the process at the first report, UBSan
# is built without recovery, and the tests' log is searched for a report of a
# process whose exit status a test does not look at.
#   check-sanitizers.sh BUILD-FOLDER [MESON TEST ARGS...]
#   check-sanitizers.sh --build-only BUILD-FOLDER
# Only what the chosen tests run is built. The death tests of the async rules
# (async-forms) run here too: only a sanitized build sees those faults.
# Leaks of the toolkit's own (libsoup's server, fontconfig, libsecret, pango)
# are suppressed in tools/lsan.supp, each with what it hides; a leak of
# Torvia's own code is fixed, not suppressed. The leak checker runs in every
# test but the window tests (see below).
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
    # UBSan's null and alignment checks stay off: they instrument every use
    # of a pointer or reference, which in code made of gtkmm and JSON
    # templates is a third of this build's compile time (47 s -> 30 s for the
    # largest unit), and a two-processor machine builds this folder beside
    # the tests. A null dereference still stops the test with AddressSanitizer's
    # report and stack; x86 reads unaligned data without fault.
    meson setup "$build" "$here" -Dtests=true -Dbenchmarks=false \
        -Db_sanitize=address,undefined -Doptimization=1 \
        -Dcpp_args='-fno-sanitize-recover=all -fno-sanitize=null,alignment -fno-omit-frame-pointer' >/dev/null
fi

# The chosen tests and the build targets they run (tools/test-split.py),
# from one listing of the build's tests and targets.
listing="$build/sanitizer-listing.json"
meson introspect --tests --targets "$build" >"$listing"
mapfile -t chosen < <(/usr/bin/python3 "$here/tools/test-split.py" "$build" sanitizer --listing "$listing")
[ "${#chosen[@]}" -gt 0 ] || { echo "check-sanitizers: no test chosen in $build" >&2; exit 2; }
mapfile -t targets < <(/usr/bin/python3 "$here/tools/test-split.py" "$build" sanitizer --targets --listing "$listing")
ninja -C "$build" ${TORVIA_BUILD_JOBS:+-j "$TORVIA_BUILD_JOBS"} "${targets[@]}"
[ "$build_only" -eq 0 ] || exit 0

# The leak checker runs with whole stacks (the slow unwinder): Debian's
# libraries have no frame pointers, so the fast unwinder's stacks stop at the
# first of them, and the toolkit's own leaks, suppressed by the functions of
# the toolkit that make them (tools/lsan.supp), could not be told from ours.
# It stays off in the window tests, the programs run under Xvfb
# (tests/harness/in-xvfb.sh: look-window, look-user-theme-window, controls-*
# but controls-fonts, app-window, theme-tab, theme-tab-upper and every other
# *-window test). Their allocations are nearly all GTK's, pango's and
# cairo's, deep in stacks through many libraries, and whole stacks make
# them four to more than twenty times as costly in CPU (three of them:
# 14 s -> 60 s; app-window: 20 s -> over 480 s), where the logic and desktop
# tests take 49 s -> 90 s. Shorter stacks (malloc_context_size 10 or 20) still
# cost 2.3 and 3.5 times as much, and cut off the toolkit's functions that
# the suppressions name. Each window test program (and each program such a
# test starts, named in its environment) gets an options file of its own,
# read through ASan's include_if_exists=%b (%b: the program's name).
# TORVIA_SANITIZE_LEAKS=1 checks the window tests too.
supp="$here/tools/lsan.supp"
# An absolute path: the tests run in the build folder.
unchecked="$(readlink -f "$build")/sanitizer-no-leak-check"
rm -rf "$unchecked"
mkdir -p "$unchecked"
if [ "${TORVIA_SANITIZE_LEAKS:-0}" != 1 ]; then
    /usr/bin/python3 "$here/tools/sanitizer-no-leak-check.py" "$listing" "$unchecked" "${chosen[@]}"
fi
leaks="detect_leaks=1:fast_unwind_on_malloc=0:include_if_exists=$unchecked/%b"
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
