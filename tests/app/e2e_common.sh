# SPDX-License-Identifier: GPL-3.0-or-later
# Shared by the end-to-end scripts (sourced): the program's log, the
# accessibility driver, failure reports and clean-up.
# Needs: a11y_py (the driver), DUMP_LINES (optional).
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
shot_tool="$here/../harness/shell-screenshot.sh"
shots="${TORVIA_SCREENSHOT_DIR:-$PWD}"
mkdir -p "$shots"

a11y() { /usr/bin/python3 "$a11y_py" --app torvia "$@"; }
log="$(mktemp)"
app=""
# The report ends with the reason and the program's own output, so that a
# log cut to its last lines still shows them.
fail() {
    if [ -n "$app" ] && kill -0 "$app" 2>/dev/null; then
        echo "--- the program's controls:" >&2
        a11y --timeout 2 dump 2>&1 | head -n "${DUMP_LINES:-120}" >&2
    fi
    echo "--- the program's output:" >&2
    tail -n 40 "$log" >&2
    echo "FAIL: $*" >&2
    exit 1
}
cleanup() {
    if [ -n "$app" ]; then
        kill -TERM "$app" 2>/dev/null
        wait "$app" 2>/dev/null
    fi
    rm -f "$log"
}
trap cleanup EXIT

# Waits up to $1 tenths of a second for the command after it to succeed.
# The command runs again each time: it reads its values itself.
poll() {
    local n="$1"
    shift
    for _ in $(seq "$n"); do
        "$@" && return 0
        sleep 0.1
    done
    "$@"
}

# Shell screenshots: snap NAME saves one as $shots/NAME and makes it the
# current one; pixel X Y prints the current one's colour there (RRGGBB).
shot=""
snap() {
    shot="$shots/$1"
    bash "$shot_tool" "$shot" >/dev/null || fail "no Shell screenshot $1"
}
pixel() { convert "$shot" -crop "1x1+$1+$2" -depth 8 txt:- | grep -o '#[0-9A-Fa-f]\{6\}' | head -n 1 | tr -d '#'; }
# The desktop's settings as the scripts compare them.
gsetting_is() { [ "$(gsettings get "$1" "$2")" = "$3" ]; }
dconf_is() { [ "$(dconf read "$1")" = "$2" ]; }

# The system's theme folders are read-only to the program, as they are for
# any user: the session's private mount namespace makes them so, and the
# program (run as root here) cannot leave files in them. Returns non-zero
# where that mount is not allowed.
system_themes_read_only() {
    { mount --bind /usr/share/themes /usr/share/themes && mount -o remount,bind,ro /usr/share/themes; } 2>/dev/null
}

# Starts the program of the web roads ($exe, with its web services at
# $extensions and $pexels) as "torvia", the name it goes by on the
# accessibility bus, from a working folder of its own; its output goes to
# $log and its process id to $app.
start_web_program() {
    mkdir -p "$HOME/release" "$HOME/work"
    cp "$exe" "$HOME/release/torvia" || fail "copy the program"
    (cd "$HOME/work" && exec env -u G_DEBUG GDK_BACKEND=wayland "$HOME/release/torvia" \
        --extensions "$extensions" --pexels "$pexels") >"$log" 2>&1 &
    app=$!
}
