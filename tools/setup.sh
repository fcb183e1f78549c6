#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Sets up a Debian 12 machine for Torvia and builds it.
#   setup.sh run    install what is missing, build, start the app
#   setup.sh test   install what is missing, build, run every test
#   setup.sh bench  install what is missing, build, run the benchmarks
set -euo pipefail

here="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
cd "$here"
build="${TORVIA_BUILD_DIR:-$here/build}"

as_root() { if [ "$(id -u)" -eq 0 ]; then "$@"; else sudo "$@"; fi; }

install_packages() {
    mapfile -t wanted < <(grep -v '^\s*#' tools/packages.txt | sed '/^\s*$/d')
    missing=()
    for p in "${wanted[@]}"; do
        dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
    done
    if [ "${#missing[@]}" -gt 0 ]; then
        echo "Installing: ${missing[*]}"
        as_root apt-get update -q
        DEBIAN_FRONTEND=noninteractive as_root apt-get install -y -q --no-install-recommends "${missing[@]}"
    fi
    if ! command -v npm >/dev/null 2>&1; then
        DEBIAN_FRONTEND=noninteractive as_root apt-get install -y -q --no-install-recommends npm
    fi
}

# The look tests run once more under a German locale (decimal commas).
ensure_test_locale() {
    if ! locale -a 2>/dev/null | grep -qix 'de_DE.utf8'; then
        as_root sed -i 's/^# *\(de_DE.UTF-8 UTF-8\)/\1/' /etc/locale.gen
        grep -qx 'de_DE.UTF-8 UTF-8' /etc/locale.gen || echo 'de_DE.UTF-8 UTF-8' | as_root tee -a /etc/locale.gen >/dev/null
        as_root locale-gen
    fi
    locale -a 2>/dev/null | grep -qix 'de_DE.utf8' || { echo "setup: cannot generate the de_DE.UTF-8 locale" >&2; exit 1; }
}

fetch_fonts() {
    bash tools/fetch-fonts.sh "$here/build-fonts"
}

configure() {
    if [ ! -f "$build/build.ninja" ]; then
        meson setup "$build" "$@"
    elif [ "$#" -gt 0 ]; then
        # A folder set up earlier (perhaps without tests) gets what this
        # command needs.
        meson configure "$build" "$@"
    fi
}
build() {
    configure "$@"
    ninja -C "$build"
}
# The test command's plain build: the program and what the tests that run
# in this build need (tools/test-split.py); the unit, desktop and window
# tests are built and run in the sanitizer build.
build_plain() {
    configure -Dtests=true -Dbenchmarks=true
    local targets
    mapfile -t targets < <(/usr/bin/python3 tools/test-split.py "$build" plain --targets)
    ninja -C "$build" torvia "${targets[@]}"
}
plain_tests() {
    local names
    mapfile -t names < <(/usr/bin/python3 tools/test-split.py "$build" plain)
    bash tests/harness/run-tests.sh "$build" --no-rebuild "${names[@]}"
}

# Each stage's wall time, printed when `test` ends, so CI's output shows
# where the time went. A stage runs in a subshell of its own, with `set -e`
# in force there. The table's rows and the names of the failed stages are
# kept in files, so that stages run beside the tests (below) add theirs too.
keep_going=0
counts_file=""
failures_file=""
rows_file=""
failed_file=""
run_wall0=""
stage() {
    local name="$1" wall0 rc
    shift
    wall0="$EPOCHREALTIME"
    set +e
    ( set -e; "$@" )
    rc=$?
    set -e
    awk -v n="$name" -v w0="$wall0" -v w1="$EPOCHREALTIME" -v rc="$rc" \
        'BEGIN { w = w1 - w0; printf "  %-16s %3d:%02d%s\n", n, w / 60, w % 60, (rc ? "   FAILED" : "") }' >>"$rows_file"
    if [ "$rc" -ne 0 ]; then
        echo "$name" >>"$failed_file"
        [ "$keep_going" -eq 1 ] || exit "$rc"
    fi
}
stage_failed() { grep -qx -- "$1" "$failed_file"; }

# The plain tests wait on processes, windows and servers far more than they
# compute (under one processor busy at two tests at once). The work that is
# all computing and has no timing in it (the sanitizer build, the fuzz
# build, the static checks) runs beside them at the lowest priority, so it
# takes only the processor time the tests leave; each stage's output is
# shown when it is done. Tests with time limits of their own (the sanitizer
# tests, the fuzzing with its one-second hang limit) never share the
# processors: they start once this work has ended.
beside_pid=""
beside_log=""
start_beside() {
    beside_log="$(mktemp)"
    (
        # The idle scheduling class: a test that wakes up takes the
        # processor at once (the lowest nice value still makes it wait for
        # the end of a compiler's time slice, thousands of times a run).
        chrt --idle -p 0 "$BASHPID" 2>/dev/null || renice -n 19 -p "$BASHPID" >/dev/null
        ionice -c 3 -p "$BASHPID" 2>/dev/null || true
        for work in "$@"; do "$work"; done
    ) >"$beside_log" 2>&1 &
    beside_pid=$!
}
join_beside() {
    wait "$beside_pid" || true
    echo "---- stages run beside the tests:"
    cat "$beside_log"
    rm -f "$beside_log"
}
# Runs a test runner and keeps its closing "N passed, N failed, N skipped"
# and the names of what failed ("Failed: ..." lines) for the summary, so
# the last lines of a long run say which tests failed.
run_counted() {
    local label="$1" out rc=0
    shift
    out="$(mktemp)"
    "$@" | tee "$out" || rc=$?
    line="$(grep -E '^[0-9]+ passed, [0-9]+ failed' "$out" | tail -1 || true)"
    grep -E '^Failed: ' "$out" | sed "s/^/$label: /" >>"$failures_file" || true
    rm -f "$out"
    [ -z "$line" ] || echo "$label: $line" >>"$counts_file"
    return "$rc"
}
stage_summary() {
    local rc=$? name passed=0 failed=0 skipped=0 p f s
    echo
    echo "Wall time by stage on $(nproc) processors (a stage marked + ran"
    echo "beside the tests, its time inside theirs):"
    cat "$rows_file"
    awk -v w0="$run_wall0" -v w1="$EPOCHREALTIME" \
        'BEGIN { w = w1 - w0; printf "  %-16s %3d:%02d\n", "total", w / 60, w % 60 }'
    [ ! -s "$failures_file" ] || cat "$failures_file"
    if [ -s "$counts_file" ]; then
        cat "$counts_file"
        # The closing line adds the test runs up; a failed stage that
        # counted no failed test itself adds one failure.
        while read -r name p _ f _ s _; do
            passed=$((passed + p)); failed=$((failed + f)); skipped=$((skipped + s))
        done <"$counts_file"
        while read -r name; do
            grep -q -E "^${name//+/\\+}: [0-9]+ passed, [1-9]" "$counts_file" || failed=$((failed + 1))
        done <"$failed_file"
        echo "$passed passed, $failed failed, $skipped skipped"
    fi
    rm -f "$counts_file" "$failures_file" "$rows_file" "$failed_file"
    exit "$rc"
}

# The stages run beside the tests (start_beside), marked + in the table.
sanitizer_build() { stage sanitizer-build+ bash tools/check-sanitizers.sh --build-only "$build-sanitizers"; }
fuzz_build() { stage fuzz-build+ bash tools/fuzz.sh --build-only "$build-fuzz"; }
static_checks() { stage static-checks+ bash tools/check-static.sh "$build"; }

case "${1:-}" in
    run)
        install_packages; fetch_fonts; build
        exec bash tests/harness/run-app.sh "$build/torvia"
        ;;
    test)
        counts_file="$(mktemp)"
        failures_file="$(mktemp)"
        rows_file="$(mktemp)"
        failed_file="$(mktemp)"
        run_wall0="$EPOCHREALTIME"
        trap stage_summary EXIT
        stage packages install_packages
        stage locale ensure_test_locale
        stage fonts fetch_fonts
        stage build build_plain
        # From here on every stage runs, and the run fails at the end when
        # any of them failed, so CI's output shows all that is wrong.
        keep_going=1
        start_beside sanitizer_build fuzz_build static_checks
        stage tests run_counted tests plain_tests
        join_beside
        if stage_failed sanitizer-build+; then
            echo "setup: the sanitizer tests are not run: their build failed" >&2
        else
            stage sanitizers run_counted sanitizers bash tools/check-sanitizers.sh "$build-sanitizers"
        fi
        if stage_failed fuzz-build+; then
            echo "setup: the fuzz targets are not run: their build failed" >&2
        else
            # Twenty seconds a target: a smoke run of every parser on each
            # change, within the two-processor budget of the whole run
            # (tools/fuzz.sh SECONDS runs one target for longer).
            stage fuzz bash tools/fuzz.sh 20 "$build-fuzz"
        fi
        [ ! -s "$failed_file" ]
        ;;
    bench)
        install_packages; fetch_fonts; build -Dbenchmarks=true
        exec bash bench/run.sh "$build"
        ;;
    *)
        echo "usage: $0 run|test|bench" >&2
        exit 2
        ;;
esac
