#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Drives the harness test window through the accessibility bus (inside
# in-xvfb.sh or in-shell-session.sh): types a text, clicks buttons, flips a
# switch and checks what the window shows and prints.
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
a11y() { /usr/bin/python3 "$here/a11y.py" --app harness-test-window --timeout 60 "$@"; }
fail() { echo "FAIL: $*" >&2; cat "$log" >&2; exit 1; }
log="$(mktemp)"
env -u G_DEBUG /usr/bin/python3 "$here/test-window.py" >"$log" 2>&1 &
win=$!
trap 'kill "$win" 2>/dev/null || true; wait "$win" 2>/dev/null || true; rm -f "$log"' EXIT

a11y wait-for Apply "push button" || fail "the window did not show"
tree="$(a11y dump)"
grep -q "push button 'Refresh'" <<<"$tree" || fail "the icon-only button has no name"
a11y set-text "Theme name" "Arc-Dark" || fail "set-text"
[ "$(a11y get-text "Theme name")" = "Arc-Dark" ] || fail "the entry does not hold the text"
# (The window is not maximized: its place on the screen is not known, so
# the clicks run the controls' actions; the roads check the pointer.)
a11y click --first-action Apply push_button || fail "click Apply"
a11y wait-for "Applied Arc-Dark" label || fail "the label did not change"
a11y click --first-action Refresh || fail "click Refresh"
a11y click --first-action "Dark mode" || fail "click the switch"
for _ in $(seq 300); do a11y states "Dark mode" | grep -qx checked && break; sleep 0.1; done
a11y states "Dark mode" | grep -qx checked || fail "the switch is not on"
if a11y --timeout 0.5 wait-for "No such control" 2>/dev/null; then fail "found a control that is not there"; fi
for _ in $(seq 300); do grep -q refreshed "$log" && break; sleep 0.1; done
grep -q "applied Arc-Dark" "$log" && grep -q refreshed "$log" && grep -q "dark True" "$log" \
    || fail "the window did not see the clicks"
echo "a11y ok"
