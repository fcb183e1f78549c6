#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Presses controls in the harness test window's popovers with the pointer
# (inside in-shell-session.sh --window-places): a button in the popover's
# list, one in a popover opened from the first, and buttons scrolled out of
# the list's view, which the driver must refuse to press. The window is not
# maximized, so its own controls are pressed through their actions; only
# the popovers' places come from the Shell.
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
a11y() { /usr/bin/python3 "$here/a11y.py" --app harness-test-window --timeout 60 "$@"; }
log="$(mktemp)" err="$(mktemp)"
fail() {
    echo "FAIL: $*" >&2
    echo "--- the driver's output:" >&2
    cat "$err" >&2
    echo "--- the window's output:" >&2
    cat "$log" >&2
    exit 1
}
wait_log() {
    for _ in $(seq 300); do grep -qx "$1" "$log" && return 0; sleep 0.1; done
    return 1
}
# The pointer server (as the roads hold it).
export TORVIA_POINTER_SOCKET="$XDG_RUNTIME_DIR/harness-pointer.$$.sock"
pointer_out="$(mktemp)"
/usr/bin/python3 "$here/pointer.py" serve "$TORVIA_POINTER_SOCKET" >"$pointer_out" 2>&1 &
server=$!
env -u G_DEBUG /usr/bin/python3 "$here/test-window.py" >"$log" 2>&1 &
win=$!
trap 'kill "$win" "$server" 2>/dev/null || true; wait "$win" "$server" 2>/dev/null || true
      rm -f "$log" "$err" "$pointer_out" "$TORVIA_POINTER_SOCKET"' EXIT
for _ in $(seq 600); do grep -q '^ready' "$pointer_out" && break; sleep 0.1; done
grep -q '^ready' "$pointer_out" || fail "the pointer server did not start: $(cat "$pointer_out")"

a11y wait-for Apply "push button" || fail "the window did not show"
a11y click --first-action Choices "push button" 2>>"$err" || fail "open the Choices popover"
a11y click "Choice 2" "push button" 2>>"$err" || fail "press Choice 2"
wait_log "chose Choice 2" || fail "the press at Choice 2 did not reach it"
grep -q "^a11y: pressing 'Choice 2' (push button) in a popover at [0-9.]*,[0-9.]* on the screen" "$err" \
    || fail "Choice 2 was not pressed with the pointer"

# Out of the list's view (inside the popover, or beyond it): refused,
# loudly, and nothing pressed.
for choice in "Choice 7" "Choice 12"; do
    if a11y --timeout 1 click "$choice" "push button" 2>>"$err"; then fail "$choice was pressed outside the view"; fi
    grep -q "^a11y: cannot press '$choice' (push button) with the pointer: .*lies outside" "$err" \
        || fail "no reason given for $choice"
    if grep -qx "chose $choice" "$log"; then fail "$choice was pressed"; fi
done
grep -q "^a11y: cannot press 'Choice 7' (push button) with the pointer: .*view of its list" "$err" \
    || fail "Choice 7 was not refused for lying outside the list's view"

# A popover opened from a control in another.
a11y click "More" "push button" 2>>"$err" || fail "press More"
a11y click "Deep" "push button" 2>>"$err" || fail "press Deep"
wait_log "chose Deep" || fail "the press at Deep did not reach it"
grep -q "^a11y: pressing 'Deep' (push button) in a popover at " "$err" || fail "Deep was not pressed with the pointer"
echo "popover ok"
