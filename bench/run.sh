#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Runs the full benchmarks of a build folder.   run.sh BUILD
# Every benchmark runs and prints its figures, also after one has missed a
# goal; the run fails at its end when any missed one (or broke).
set -uo pipefail
build="${1:?usage: run.sh BUILD}"
here="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"

# The figures are the program's own only at its shipped optimisation: the
# project's default, which `setup.sh run` builds.
options="$(meson introspect --buildoptions "$build" 2>/dev/null)"
level() { /usr/bin/python3 -c 'import json,sys; o={x["name"]: x["value"] for x in json.load(sys.stdin)}; print(o["optimization"], o["debug"], o["b_sanitize"])' <<<"$options"; }
read -r opt debug sanitize < <(level)
shipped="$(sed -n "s/.*'optimization=\([^']*\)'.*/\1/p" "$here/meson.build")"
echo "build $build: optimization $opt (shipped: $shipped), debug $debug, sanitizers $sanitize"
if [ "$opt" != "$shipped" ] || [ "$sanitize" != "none" ]; then
    echo "the benchmarks need a build at the shipped optimisation without sanitizers" >&2
    exit 2
fi

missed=()
bench() {
    local name="$1"
    shift
    echo
    echo "=== $name"
    "$@"
    local rc=$?
    [ "$rc" -eq 0 ] || missed+=("$name (exit status $rc)")
}

bench css-colours "$build/bench/bench-css-colours"
bench inventory "$build/bench/bench-inventory"
bench theme-editing "$build/bench/bench-theme-editing"
bench tile-redraw bash "$here/tests/harness/in-xvfb.sh" "$build/bench/bench-tile-redraw"
bench startup bash "$here/tests/harness/in-xvfb.sh" /usr/bin/python3 "$here/bench/startup.py" \
    "$build/bench/bench-bare-window" "$build/bench/startup-probe" --goals
bench adaptive bash "$here/tests/harness/in-desktop-session.sh" "$build/bench/bench-adaptive"
bench config bash "$here/tests/harness/in-desktop-session.sh" "$build/bench/bench-config"
extensions="$(mktemp)"
for n in 10 30 100; do
    # User extensions beside the packaged ones, up to n.
    TORVIA_SHELL_SETUP='n=$(('"$n"' - $(ls /usr/share/gnome-shell/extensions | wc -l))); for i in $(seq $n); do bash '"$here"'/tests/stores/extensions/user-extension.sh bench$i@torvia.test Bench$i $i; done' \
        bench "extensions-$n" bash "$here/tests/harness/in-shell-session.sh" "$build/bench/bench-extensions" "$n" "$extensions"
done
# Linear in the count: from 30 to 100 extensions the tab's time grows by no
# more than the count does.
linear() {
    /usr/bin/python3 - "$1" <<'PY'
import sys
t = {}
for line in open(sys.argv[1]):
    n, tab, bare = line.split()
    t[int(n)] = float(tab)
print("Extensions tab by extensions installed: " + ", ".join("%d: %.0f ms" % (n, t[n]) for n in sorted(t)))
if 30 not in t or 100 not in t:
    sys.exit(1)
growth = t[100] / t[30]
print("growth from 30 to 100 extensions %.2f (goal <= %.2f, linear)" % (growth, 100 / 30))
sys.exit(0 if growth <= 100 / 30 else 1)
PY
}
bench extensions-linear linear "$extensions"
rm -f "$extensions"
bench store bash "$here/tests/harness/in-xvfb.sh" "$build/bench/bench-store"

echo
if [ "${#missed[@]}" -gt 0 ]; then
    echo "benchmarks that missed a goal or failed:"
    printf '  %s\n' "${missed[@]}"
    exit 1
fi
echo "every benchmark met its goals"
