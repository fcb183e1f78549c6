#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Starts the app on a machine without a display: as a Wayland client of a
# private headless GNOME Shell (in-shell-session.sh), or, when no Shell
# screenshot can be had, under Xvfb (in-xvfb.sh). Once the main window's
# Theme tab shows its rows (seen through the accessibility bus) it saves a
# screenshot and prints where it is; the app then keeps running until it
# exits or is interrupted (Ctrl-C).
#   headless-app.sh EXE [OUT.png]
# OUT.png defaults to torvia-screenshot.png next to EXE (the build folder).
# TORVIA_APP_READY_SECONDS (default 120) is the longest wait for the Theme
# tab: when it never shows, the message says so and the screenshot shows the
# screen as it is then. Without the accessibility driver (python3-pyatspi)
# the screenshot follows a fixed TORVIA_APP_SETTLE_SECONDS (default 4).
# TORVIA_HEADLESS_DISPLAY=xvfb goes straight to Xvfb.
set -uo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"

# Inside a session: start the app, take the screenshot, wait for the app.
#   headless-app.sh --inside shell|xvfb FLAGDIR EXE OUT
if [ "${1:-}" = "--inside" ]; then
    kind="$2" flags="$3" exe="$4" out="$5"
    touch "$flags/started"
    "$exe" <&0 &
    app=$!
    # The app, started in the background, ignores INT: pass INT on as TERM.
    trap 'kill -TERM "$app" 2>/dev/null; wait "$app"; exit 130' INT
    trap 'kill -TERM "$app" 2>/dev/null; wait "$app"; exit 143' TERM
    limit="${TORVIA_APP_READY_SECONDS:-120}"
    if /usr/bin/python3 -c 'import pyatspi' 2>/dev/null; then
        # The Theme tab's first row, its "Choose Global Theme" selector.
        if G_DEBUG= /usr/bin/python3 "$here/a11y.py" --app torvia --timeout "$limit" \
            wait-for "Choose Global Theme" "push button" >/dev/null 2>&1; then
            # The page's fade-in (300 ms) ends.
            sleep 1
        elif kill -0 "$app" 2>/dev/null; then
            echo "headless-app: the main window's Theme tab did not show its rows within ${limit} s;" \
                "the screenshot shows the screen as it is now" >&2
        fi
    else
        echo "headless-app: no accessibility driver (python3-pyatspi); taking the screenshot after" \
            "${TORVIA_APP_SETTLE_SECONDS:-4} s" >&2
        sleep "${TORVIA_APP_SETTLE_SECONDS:-4}"
    fi
    if ! kill -0 "$app" 2>/dev/null; then
        wait "$app"
        rc=$?
        echo "headless-app: the app exited with status $rc before the screenshot" >&2
        exit "$rc"
    fi
    if [ "$kind" = shell ]; then
        shot() { bash "$here/shell-screenshot.sh" "$out" >/dev/null; }
    else
        shot() { import -window root "$out"; }
    fi
    if ! shot; then
        # Let the caller try the other kind of display.
        touch "$flags/shot-failed"
        kill -TERM "$app" 2>/dev/null
        wait "$app"
        exit 1
    fi
    echo "Screenshot saved: $out"
    echo "The app runs headless (${kind}); press Ctrl-C to stop it."
    wait "$app"
    exit $?
fi

[ $# -ge 1 ] || { echo "usage: headless-app.sh EXE [OUT.png]" >&2; exit 2; }
exe="$(readlink -f "$1")"
out="${2:-$(dirname "$exe")/torvia-screenshot.png}"
out="$(readlink -f "$out")"
mkdir -p "$(dirname "$out")"
flags="$(mktemp -d "${TMPDIR:-/tmp}/torvia-headless-XXXXXX")"
trap 'rm -rf "$flags"' EXIT
rm -f "$out"

# Runs a wrapper in the background and passes INT and TERM on to it as TERM.
run_wrapped() {
    "$@" <&0 &
    local pid=$!
    trap 'kill -TERM "$pid" 2>/dev/null; wait "$pid"; exit 130' INT
    trap 'kill -TERM "$pid" 2>/dev/null; wait "$pid"; exit 143' TERM
    wait "$pid"
    local rc=$?
    trap - INT TERM
    return "$rc"
}

if [ "${TORVIA_HEADLESS_DISPLAY:-shell}" != xvfb ]; then
    run_wrapped bash "$here/in-shell-session.sh" bash "$here/headless-app.sh" --inside shell "$flags" "$exe" "$out"
    rc=$?
    if [ -e "$flags/started" ] && [ ! -e "$flags/shot-failed" ]; then
        exit "$rc"
    fi
    echo "headless-app: no GNOME Shell screenshot; running the app under Xvfb instead" >&2
fi
rm -f "$flags/started" "$flags/shot-failed"
run_wrapped bash "$here/in-xvfb.sh" bash "$here/headless-app.sh" --inside xvfb "$flags" "$exe" "$out"
