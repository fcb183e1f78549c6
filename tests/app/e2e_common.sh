# SPDX-License-Identifier: GPL-3.0-or-later
# Shared by the end-to-end scripts (sourced): the program's log, the
# accessibility driver, failure reports and clean-up, the settings file, the
# program's start and the loopback web services.
# Needs: a11y_py (the driver), DUMP_LINES (optional).
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
shot_tool="$here/../harness/shell-screenshot.sh"
shots="${TORVIA_SCREENSHOT_DIR:-$PWD}"
mkdir -p "$shots"

# Every limit a road gives bounds a wait for a condition, which ends as soon
# as the condition holds. The roads run beside builds (CI builds the
# sanitizer tree while the plain tests run), where a step can take several
# times as long as alone: the limits are stretched by wait_scale, so that
# only a condition that never comes fails, however busy the machine.
wait_scale=4
a11y() {
    local args=() limit=""
    while [ $# -gt 0 ]; do
        if [ "$1" = --timeout ] && [ $# -ge 2 ]; then
            limit="$2"
            shift 2
        else
            args+=("$1")
            shift
        fi
    done
    limit="$(/usr/bin/python3 -c 'import sys; print(float(sys.argv[1]) * int(sys.argv[2]))' "${limit:-10}" "$wait_scale")"
    /usr/bin/python3 "$a11y_py" --app torvia --timeout "$limit" "${args[@]}"
}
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
# What the script starts beside the program (servers) and the files it
# makes outside the session's home: stopped and removed when it ends.
stop_at_exit=()
remove_at_exit=()
# A road that passed still fails when the program reported a critical (a
# toolkit assertion that did not hold) on its way: the program carries on,
# but something in it is wrong.
cleanup() {
    local rc=$?
    if [ -n "$app" ]; then
        kill -TERM "$app" 2>/dev/null
        wait "$app" 2>/dev/null
    fi
    local pid
    for pid in "${stop_at_exit[@]}"; do kill "$pid" 2>/dev/null; done
    if [ "$rc" -eq 0 ] && grep -q -e '-CRITICAL \*\*' "$log"; then
        echo "--- the program's criticals:" >&2
        grep -A 1 -e '-CRITICAL \*\*' "$log" >&2
        echo "FAIL: the program reported criticals" >&2
        rc=1
    fi
    rm -rf "$log" "${remove_at_exit[@]}"
    exit "$rc"
}
trap cleanup EXIT

# The pointer the roads press controls with (a11y click): the Shell's
# remote-desktop pointer, held by pointer.py's server for the whole road.
# It is up before the program starts, so the program's window sees it from
# its first frame. The Shell's hot corner (the screen's top-left) stays off,
# so a pointer passing it never opens the overview.
gsettings set org.gnome.desktop.interface enable-hot-corners false 2>/dev/null || true
export TORVIA_POINTER_SOCKET="${XDG_RUNTIME_DIR:-/tmp}/torvia-pointer.$$.sock"
pointer_out="$(mktemp)"
/usr/bin/python3 "$(dirname "$a11y_py")/pointer.py" serve "$TORVIA_POINTER_SOCKET" >"$pointer_out" 2>&1 &
stop_at_exit+=("$!")
remove_at_exit+=("$pointer_out" "$TORVIA_POINTER_SOCKET")
for _ in $(seq 600); do
    grep -q '^ready' "$pointer_out" && break
    sleep 0.1
done
grep -q '^ready' "$pointer_out" || { cat "$pointer_out" >&2; echo "FAIL: the pointer server did not start" >&2; exit 1; }

# Waits up to $1 tenths of a second (stretched by wait_scale) for the
# command after it to succeed.
# The command runs again each time: it reads its values itself.
poll() {
    local n=$(($1 * wait_scale))
    shift
    for _ in $(seq "$n"); do
        "$@" && return 0
        sleep 0.1
    done
    "$@"
}

# press_until NAME ROLE COMMAND...: presses the control NAME (of ROLE) with
# the pointer until COMMAND succeeds (it waits for what the press opens), at
# most three times. A page that is rebuilt after its start (when its data
# has arrived) replaces the control under a press, which is then lost, as
# it would be for a user.
press_until() {
    local name="$1" role="$2" attempt
    shift 2
    for attempt in 1 2 3; do
        a11y --timeout 10 click "$name" "$role" || return 1
        if "$@"; then
            [ "$attempt" -eq 1 ] || echo "the press at $name took at press $attempt"
            return 0
        fi
    done
    return 1
}

# Shell screenshots: snap NAME saves one as $shots/NAME and makes it the
# current one; pixel X Y prints the current one's colour there (RRGGBB).
shot=""
snap() {
    shot="$shots/$1"
    bash "$shot_tool" "$shot" >/dev/null || fail "no Shell screenshot $1"
}
pixel() { convert "$shot" -crop "1x1+$1+$2" -depth 8 txt:- | grep -o '#[0-9A-Fa-f]\{6\}' | head -n 1 | tr -d '#'; }
# page_bg_is COLOUR [PLACE]: the current screenshot shows COLOUR (RRGGBB) at
# three of four points of PLACE: "tab", the Theme tab's page area below its
# rows (the window fills the 1280 by 800 screen below the top bar), or
# "bar", the app bar of a pushed page.
points_tab=("640 650" "900 700" "500 620" "300 700")
points_bar=("400 120" "600 125" "800 120" "1000 115")
page_bg_is() {
    local want="$1" hits=0 got at
    local -n points="points_${2:-tab}"
    for at in "${points[@]}"; do
        # shellcheck disable=SC2086
        got="$(pixel $at)"
        [ "${got^^}" = "$want" ] && hits=$((hits + 1))
    done
    [ "$hits" -ge 3 ]
}
# wait_page_bg COLOUR NAME [PLACE]: takes screenshots (NAME) until PLACE
# shows COLOUR, for at most 30 seconds (the palette changes once the
# program has read the stylesheet).
wait_page_bg() {
    local want="$1" name="$2" where="${3:-tab}" until=$((SECONDS + 30 * wait_scale))
    while :; do
        snap "$name"
        page_bg_is "$want" "$where" && return 0
        [ "$SECONDS" -lt "$until" ] || return 1
    done
}
# The desktop's settings as the scripts compare them.
gsetting_is() { [ "$(gsettings get "$1" "$2")" = "$3" ]; }
dconf_is() { [ "$(dconf read "$1")" = "$2" ]; }
# json_is FILE EXPRESSION: the Python expression holds for the JSON document
# of FILE (as d); false while the file is missing or half written.
json_is() {
    /usr/bin/python3 -c 'import json,sys; d=json.load(open(sys.argv[1])); sys.exit(eval(sys.argv[2]) is not True)' \
        "$@" 2>/dev/null
}

# The settings file the program starts with: the first-run dialogs already
# accepted, or the document given.
settings_file() {
    local text='{"DONE":"TRUE"}'
    [ $# -gt 0 ] && text="$1"
    mkdir -p "$HOME/.RuoData/Torvia"
    printf '%s\n' "$text" >"$HOME/.RuoData/Torvia/data.json"
}

# The system's theme folders are read-only to the program, as they are for
# any user: the session's private mount namespace makes them so, and the
# program (run as root here) cannot leave files in them. Returns non-zero
# where that mount is not allowed.
system_themes_read_only() {
    { mount --bind /usr/share/themes /usr/share/themes && mount -o remount,bind,ro /usr/share/themes; } 2>/dev/null
}

# start_program PROGRAM [ARGUMENTS...]: starts the program as a user would,
# from a working folder of its own ($work, "$HOME/work" unless the script
# set another; the program starts "./install.sh" from it), on the Shell's
# Wayland display. Its output goes to $log, its process id to $app.
start_program() {
    local program="$1"
    shift
    work="${work:-$HOME/work}"
    mkdir -p "$work"
    (cd "$work" && exec env -u G_DEBUG GDK_BACKEND=wayland "$program" "$@") >>"$log" 2>&1 &
    app=$!
}

# start_web_services PROGRAM: starts the loopback web services of the web
# roads and reads their addresses into $extensions and $pexels, and the
# photo service's key into $pexels_key.
start_web_services() {
    local out
    out="$(mktemp)"
    remove_at_exit+=("$out")
    "$1" >"$out" &
    stop_at_exit+=("$!")
    poll 100 grep -q '^ready ' "$out" || fail "the loopback web services did not start"
    read -r _ extensions pexels pexels_key <"$out"
}

# Starts the program of the web roads ($exe, with its web services at
# $extensions and $pexels) as "torvia", the name it goes by on the
# accessibility bus.
start_web_program() {
    mkdir -p "$HOME/release"
    cp "$exe" "$HOME/release/torvia" || fail "copy the program"
    start_program "$HOME/release/torvia" --extensions "$extensions" --pexels "$pexels"
}
