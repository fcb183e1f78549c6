#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Builds the fuzz targets (tests/fuzz) with clang and libFuzzer under
# AddressSanitizer and UndefinedBehaviorSanitizer in their own build folder,
# then runs each for the given time, one per processor (two at least). A crash, an input that
# takes longer than a second, a sanitizer report or a broken rule of a target
# fails the run, and the input that did it is printed (path and hex dump).
#   fuzz.sh [SECONDS-EACH] [BUILD-FOLDER] [TARGET...]
#   (defaults: 60 seconds, build-fuzz beside the sources, every target)
#   fuzz.sh --build-only [BUILD-FOLDER]
# The repository's corpus is read, never written: new inputs and failing
# ones go to <build>/runs/<target>/. A failing input belongs in
# tests/fuzz/corpus/<target>/ once its fault is fixed (fuzz-replay then
# keeps it fixed in the normal build).
set -euo pipefail

here="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build_only=0
if [ "${1:-}" = --build-only ]; then
    build_only=1
    shift
    set -- 0 "$@"
fi
seconds="${1:-60}"
build="${2:-$here/build-fuzz}"
shift $(( $# > 2 ? 2 : $# ))
# Targets run side by side, one per processor (two at least).
jobs=$(nproc)
[ "$jobs" -ge 2 ] || jobs=2

if [ ! -f "$build/build.ninja" ]; then
    CC=clang CXX=clang++ meson setup "$build" "$here" -Dfuzzing=true >/dev/null
fi
ninja -C "$build" -j"$jobs" >/dev/null
[ "$build_only" -eq 0 ] || exit 0

corpus="$here/tests/fuzz/corpus"
if [ "$#" -gt 0 ]; then
    targets=("$@")
else
    mapfile -t targets < <(ls "$corpus")
fi

runs="$build/runs"
mkdir -p "$runs"

# One target: its own work folder for new inputs, the repository's corpus
# read beside it. Stdout is closed for the target's own prints (parsers
# print what they skip); libFuzzer reports on stderr.
run_one() {
    local name="$1" work="$runs/$1"
    rm -rf "$work"
    mkdir -p "$work/new"
    local status=0
    ASAN_OPTIONS=detect_leaks=1:abort_on_error=1:symbolize=1 \
    UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
        "$build/tests/fuzz/fuzz-$name" \
        -max_total_time="$seconds" -timeout=1 -rss_limit_mb=2048 -max_len=65536 \
        -close_fd_mask=1 -print_final_stats=1 \
        -artifact_prefix="$work/" \
        "$work/new" "$corpus/$name" > "$work/log" 2>&1 || status=$?
    echo "$status" > "$work/status"
}

pids=()
for name in "${targets[@]}"; do
    if [ ! -x "$build/tests/fuzz/fuzz-$name" ]; then
        echo "fuzz: no target $name" >&2
        exit 2
    fi
    while [ "$(jobs -rp | wc -l)" -ge "$jobs" ]; do wait -n || true; done
    run_one "$name" &
    pids+=("$!")
done
for p in "${pids[@]}"; do wait "$p" || true; done

failed=0
for name in "${targets[@]}"; do
    work="$runs/$name"
    status="$(cat "$work/status" 2>/dev/null || echo 1)"
    execs="$(sed -n 's/^stat::number_of_executed_units: *//p' "$work/log" | tail -1)"
    if [ "$status" -eq 0 ]; then
        printf 'fuzz: %-20s ok, %s inputs in %s s\n' "$name" "${execs:-?}" "$seconds"
        continue
    fi
    failed=1
    printf 'fuzz: %-20s FAILED (exit %s) after %s inputs\n' "$name" "$status" "${execs:-?}"
    grep -E 'ERROR|SUMMARY|does not hold|Test unit written|timeout|runtime error|uncaught|deadly' "$work/log" | head -20 || true
    echo "---- last lines of $work/log"
    tail -40 "$work/log"
    for input in "$work"/crash-* "$work"/timeout-* "$work"/leak-* "$work"/oom-* "$work"/slow-unit-*; do
        [ -f "$input" ] || continue
        echo "---- failing input $input ($(stat -c %s "$input") bytes)"
        od -A d -t x1z -v "$input" | head -64
    done
done
if [ "$failed" -ne 0 ]; then
    echo "fuzz: a target failed; fix the fault and add its input to tests/fuzz/corpus/<target>/" >&2
    exit 1
fi
