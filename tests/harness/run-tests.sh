#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Runs every test of a built tree. Tests that need a desktop start their own
# private session bus, dconf and (where asked) GNOME Shell or Xvfb.
#   run-tests.sh BUILD [MESON TEST ARGS...]
# Ends with one line "N passed, N failed, N skipped" counting single test
# cases (each case of a GoogleTest binary counts; a binary that fails without
# a failing case, such as a crash or a timeout, counts as one failed case),
# and exits non-zero when anything failed. A run that executes no test at
# all fails, and so does one after which anything changed under
# /usr/share/themes, /usr/share/icons or the places of the real home the
# program writes to (tests/harness/write-guard.py).
# Screenshots: tests write PNGs into TORVIA_SCREENSHOT_DIR (set by the tests'
# meson environment to BUILD/screenshots), which is emptied before the run.
# When TORVIA_ARTIFACTS_DIR is set, the screenshots and meson's logs are
# copied there after the run.
# TORVIA_TEST_JOBS sets how many tests run at once (default: the number of
# processors).
set -uo pipefail
[ $# -ge 1 ] || { echo "usage: run-tests.sh BUILD [MESON TEST ARGS...]" >&2; exit 2; }
build="$(readlink -f "$1")"
shift
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
jobs="${TORVIA_TEST_JOBS:-$(nproc)}"
shots="$build/screenshots"

# Results of an earlier run must not stand in for a binary that crashes this
# time, nor for a run that matches no test: remove the XML files meson reads
# back and its last log. The run's count (below) comes from the same script.
/usr/bin/python3 "$here/test-results.py" forget "$build" || { echo "run-tests: cannot list the tests of $build" >&2; exit 2; }

rm -rf "$shots"
mkdir -p "$shots"

guard="$here/write-guard.py"
/usr/bin/python3 "$guard" snapshot "$HOME" "$build/write-guard-before.json" \
    || { echo "run-tests: cannot take the write guard's listing" >&2; exit 2; }

meson test -C "$build" --print-errorlogs --num-processes "$jobs" "$@"
rc=$?

/usr/bin/python3 "$guard" snapshot "$HOME" "$build/write-guard-after.json" \
    && /usr/bin/python3 "$guard" compare "$build/write-guard-before.json" "$build/write-guard-after.json" \
        >"$build/write-guard.txt"
guard_rc=$?
cat "$build/write-guard.txt" 2>/dev/null

count="$(find "$shots" -type f -name '*.png' | wc -l)"
if [ "$count" -gt 0 ]; then
    echo "Screenshots: $shots ($count)"
fi
if [ -n "${TORVIA_ARTIFACTS_DIR:-}" ]; then
    mkdir -p "$TORVIA_ARTIFACTS_DIR"
    cp -r "$shots" "$TORVIA_ARTIFACTS_DIR/" 2>/dev/null
    cp -r "$build/meson-logs" "$TORVIA_ARTIFACTS_DIR/" 2>/dev/null
    echo "Artefacts: $TORVIA_ARTIFACTS_DIR"
fi

/usr/bin/python3 "$here/test-results.py" count "$build" "$rc" "$guard_rc"
