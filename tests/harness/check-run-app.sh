#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# The command `setup.sh run` uses, run as on a machine without a display:
# run-app.sh starts the program headless and saves a screenshot once the
# main window's Theme tab shows its rows. The screenshot must show the main
# window in its page colour (the palette's "bg": the fallback #353535 on the
# session's Adwaita, whose stylesheet holds no colours), not the desktop.
#   check-run-app.sh TORVIA_EXE OUT_DIR
set -uo pipefail
exe="$(readlink -f "$1")"
out_dir="$2"
mkdir -p "$out_dir"
shot="$(readlink -f "$out_dir")/run-app.png"
log="$(mktemp)"
rm -f "$shot"
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
env -u DISPLAY -u WAYLAND_DISPLAY bash "$here/run-app.sh" "$exe" "$shot" >"$log" 2>&1 &
runner=$!
stop() {
    kill -TERM "$runner" 2>/dev/null
    wait "$runner" 2>/dev/null
}
fail() {
    stop
    echo "--- run-app.sh's output:" >&2
    tail -n 40 "$log" >&2
    rm -f "$log"
    echo "FAIL: $*" >&2
    exit 1
}
# The deadline only ends a hung start: the loop ends with the line.
for _ in $(seq 1 1800); do
    grep -q '^Screenshot saved: ' "$log" && break
    kill -0 "$runner" 2>/dev/null || fail "run-app.sh ended before its screenshot"
    sleep 0.1
done
grep -qxF "Screenshot saved: $shot" "$log" || fail "no \"Screenshot saved: $shot\" line"
grep -q "did not show its rows" "$log" && fail "the Theme tab never showed"
[ -s "$shot" ] || fail "no screenshot at $shot"
grep -q 'Fallback theme initiated' "$log" || fail "the window's palette is not the fallback one"
pixel() { convert "$shot" -crop "1x1+$1+$2" -depth 8 txt:- | grep -o '#[0-9A-Fa-f]\{6\}' | head -n 1 | tr -d '#'; }
hits=0
# Points of the Theme tab's page area below its rows.
for at in "640 650" "900 700" "500 620" "300 700"; do
    # shellcheck disable=SC2086
    got="$(pixel $at)"
    echo "pixel at $at: #$got"
    [ "${got^^}" = "353535" ] && hits=$((hits + 1))
done
[ "$hits" -ge 3 ] || fail "the screenshot does not show the main window's page colour #353535 (see $shot)"
stop
rm -f "$log"
echo "run-app.sh screenshot ok: $shot"
