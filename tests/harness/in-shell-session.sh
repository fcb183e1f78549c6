#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Runs a command inside a real headless GNOME Shell session.
#   in-shell-session.sh [--user-themes] [--window-places] COMMAND [ARGS...]
#
# The session lives in a private mount namespace (so the Shell does not try
# the host's login manager), with its own system bus, session bus, home
# folder (with Documents and .config/user-dirs.dirs) and runtime folder.
# GNOME Shell runs headless as a Wayland compositor on a 1280x800 virtual
# monitor; the command starts once the Shell answers on D-Bus.
#
# The command sees:
#   HOME, XDG_CONFIG_HOME, XDG_CACHE_HOME, XDG_DATA_HOME, XDG_RUNTIME_DIR
#                           the private home and runtime folder
#   DBUS_SESSION_BUS_ADDRESS, DBUS_SYSTEM_BUS_ADDRESS   the private buses
#   WAYLAND_DISPLAY         the Shell's Wayland socket (GDK_BACKEND=wayland)
#   GSETTINGS_BACKEND=dconf real dconf on the private session bus
#   TORVIA_SHELL_LOG        the Shell's log file
#   TORVIA_SHELL_PID        the Shell's process id
#   TORVIA_SHELL_SCREEN     the size of the Shell's screen (WIDTHxHEIGHT)
#   G_DEBUG                 as given (the Shell and the services the session
#                           bus starts run without it)
# The accessibility bus is activated on the session bus before the command
# runs. The Shell is out of its overview (shell-screenshot.sh leaves it
# again when the Shell reopened it) and shows no notification banners
# (org.gnome.desktop.notifications show-banners is false), so screenshots
# (shell-screenshot.sh OUT.png) show windows as they are. The Shell's D-Bus
# services (the extensions service behind gnome-extensions among them) do
# not quit when idle.
#
# --user-themes (or TORVIA_SHELL_USER_THEMES=1) enables the User Themes
# extension and waits until it is ENABLED before the command runs.
# --window-places (or TORVIA_SHELL_WINDOW_PLACES=1) loads the harness's own
# Shell extension window-places@torvia.test (beside this script, installed
# outside the home as a system extension of this Shell only) and waits until
# it answers: it tells the accessibility driver (a11y.py) where the Shell
# shows each window and popup, so that controls in popovers are pressed
# with the pointer where they show.
# TORVIA_SHELL_SETUP, when set, is a bash command run in the private home
# before the Shell starts (to install user extensions, for example).
# TORVIA_SHELL_LOG, when set by the caller, names the file the Shell logs to
# (kept after the run); otherwise the log is removed with the session. When
# the Shell does not come up, or the command fails, the end of the log is
# printed on stderr.
# Exits with the command's status (or 125 when the session could not start).
# Needs root, or unprivileged user namespaces (unshare -r).
set -uo pipefail

self="$(readlink -f "${BASH_SOURCE[0]}")"
user_theme_uuid=user-theme@gnome-shell-extensions.gcampax.github.com
window_places_uuid=window-places@torvia.test

die() { echo "in-shell-session: $*" >&2; exit 125; }

forward_term_to_child() {
    local child
    for child in $(cat "/proc/$1/task/$1/children" 2>/dev/null); do
        kill -TERM "$child" 2>/dev/null
    done
}

# Signals: commands started in the background by a script ignore INT, so
# every stage passes INT and TERM on as TERM.

stage_outer() {
    while [ $# -gt 0 ]; do
        case "$1" in
            --user-themes) export TORVIA_SHELL_USER_THEMES=1; shift ;;
            --window-places) export TORVIA_SHELL_WINDOW_PLACES=1; shift ;;
            --) shift; break ;;
            *) break ;;
        esac
    done
    [ $# -gt 0 ] || die "usage: in-shell-session.sh [--user-themes] [--window-places] COMMAND [ARGS...]"
    # A private mount namespace, and a private process namespace so that
    # every process the session starts ends with it.
    # unshare does not pass signals on, so INT and TERM are sent on (as
    # TERM) to the namespace's first process, which ends the session.
    local ns=(unshare -m -p --mount-proc --propagation private --kill-child=KILL)
    [ "$(id -u)" -eq 0 ] || ns+=(-r)
    TORVIA_SHELL_STAGE=ns "${ns[@]}" bash "$self" "$@" <&0 &
    local upid=$!
    trap 'forward_term_to_child "$upid"; wait "$upid"; exit 143' TERM
    trap 'forward_term_to_child "$upid"; wait "$upid"; exit 130' INT
    wait "$upid"
    local rc=$?
    trap - TERM INT
    exit "$rc"
}

# In the private namespaces (this script is their first process, so when it
# ends the kernel ends every other process of the session): hide systemd,
# start a system bus, make the private home, then start the session bus.
stop_session() {
    kill -TERM "$(cat "$TORVIA_SHELL_TMP/session.pid" 2>/dev/null)" 2>/dev/null
    wait "$session"
    rm -rf "$TORVIA_SHELL_TMP"
}

stage_ns() {
    if [ -d /run/systemd ]; then
        mount -t tmpfs none /run/systemd || die "cannot hide /run/systemd"
    fi
    mkdir -p /run/dbus && mount -t tmpfs none /run/dbus || die "cannot mount /run/dbus"

    local tmp
    tmp="$(mktemp -d "${TMPDIR:-/tmp}/torvia-shell-XXXXXX")" || die "mktemp failed"
    mkdir -p "$tmp/home/Documents" "$tmp/home/.config" "$tmp/run"
    chmod 700 "$tmp/run"
    printf 'XDG_DOCUMENTS_DIR="$HOME/Documents"\n' > "$tmp/home/.config/user-dirs.dirs"

    # A minimal system bus: no activation, everyone may talk to everyone.
    cat > "$tmp/system-bus.conf" <<'EOF'
<!DOCTYPE busconfig PUBLIC "-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN"
 "http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd">
<busconfig>
  <type>system</type>
  <listen>unix:path=/run/dbus/system_bus_socket</listen>
  <auth>EXTERNAL</auth>
  <policy context="default">
    <allow user="*"/>
    <allow own="*"/>
    <allow send_type="method_call"/>
    <allow send_type="signal"/>
    <allow send_type="method_return"/>
    <allow send_type="error"/>
    <allow receive_type="method_call"/>
    <allow receive_type="signal"/>
    <allow receive_type="method_return"/>
    <allow receive_type="error"/>
  </policy>
</busconfig>
EOF
    dbus-daemon --config-file="$tmp/system-bus.conf" --nofork --nopidfile \
        >"$tmp/system-bus.log" 2>&1 &
    local sysbus=$!
    local i
    for i in $(seq 100); do
        [ -S /run/dbus/system_bus_socket ] && break
        sleep 0.05
    done
    [ -S /run/dbus/system_bus_socket ] || { kill "$sysbus" 2>/dev/null; die "system bus did not start"; }

    export HOME="$tmp/home" XDG_CONFIG_HOME="$tmp/home/.config" XDG_RUNTIME_DIR="$tmp/run"
    export XDG_CACHE_HOME="$tmp/home/.cache" XDG_DATA_HOME="$tmp/home/.local/share"
    export DBUS_SYSTEM_BUS_ADDRESS=unix:path=/run/dbus/system_bus_socket
    export TORVIA_SHELL_TMP="$tmp"
    export TORVIA_SHELL_LOG="${TORVIA_SHELL_LOG:-$tmp/shell.log}"
    unset DISPLAY WAYLAND_DISPLAY DBUS_SESSION_BUS_ADDRESS

    # The session bus and the services it starts log to the Shell's log; the
    # command gets this script's stderr back (fd 9).
    : >>"$TORVIA_SHELL_LOG" || die "cannot write $TORVIA_SHELL_LOG"
    # The desktop's own services (started by the session bus) do not get the
    # tests' G_DEBUG; the command gets it back.
    [ -n "${G_DEBUG+set}" ] && export TORVIA_SHELL_G_DEBUG="$G_DEBUG"
    TORVIA_SHELL_STAGE=session env -u G_DEBUG dbus-run-session -- bash "$self" "$@" \
        <&0 8>&1 9>&2 >>"$TORVIA_SHELL_LOG" 2>&1 &
    session=$!
    trap 'stop_session; exit 143' TERM
    trap 'stop_session; exit 130' INT
    wait "$session"
    local rc=$?
    kill "$sysbus" 2>/dev/null
    wait "$sysbus" 2>/dev/null
    rm -rf "$tmp"
    exit "$rc"
}

shell_pid=""
stop_shell() {
    [ -n "$shell_pid" ] || return 0
    kill -TERM "$shell_pid" 2>/dev/null
    local i
    for i in $(seq 50); do
        kill -0 "$shell_pid" 2>/dev/null || break
        sleep 0.1
    done
    kill -KILL "$shell_pid" 2>/dev/null
    wait "$shell_pid" 2>/dev/null
    shell_pid=""
}

print_log_tail() {
    echo "in-shell-session: end of the Shell's log ($TORVIA_SHELL_LOG):" >&2
    tail -n "${2:-40}" "$TORVIA_SHELL_LOG" >&2 2>/dev/null
    echo "in-shell-session: $1" >&2
}

shell_answers() {
    gdbus call --session --timeout 2 --dest org.gnome.Shell --object-path /org/gnome/Shell \
        --method org.freedesktop.DBus.Properties.Get org.gnome.Shell.Extensions ShellVersion \
        >/dev/null 2>&1
}

# After a failed command: whether the Shell still runs and answers on the
# bus, and where a Shell that runs without answering stands (its threads'
# stacks, where gdb is installed), so a failure the Shell caused says so.
shell_state() {
    if [ -z "$shell_pid" ] || ! kill -0 "$shell_pid" 2>/dev/null; then
        echo "in-shell-session: the Shell is no longer running" >&2
    elif shell_answers; then
        echo "in-shell-session: the Shell still answers on the bus" >&2
    else
        echo "in-shell-session: the Shell runs but does not answer on the bus" >&2
        if command -v gdb >/dev/null 2>&1; then
            timeout 60 gdb -p "$shell_pid" -batch -ex "thread apply all bt 25" 2>&1 \
                | grep -E '^(Thread|#)' | head -n 200 >&2
        fi
    fi
}

# On the private session bus: start the Shell, wait for it, run the command.
stage_session() {
    export XDG_CURRENT_DESKTOP=GNOME XDG_SESSION_TYPE=wayland XDG_SESSION_DESKTOP=gnome
    export GSETTINGS_BACKEND=dconf
    unset GDK_BACKEND GSK_RENDERER

    trap 'stop_shell 2>/dev/null; exit 130' INT
    trap 'stop_shell 2>/dev/null; exit 143' TERM

    exec 1>&8 2>&9 8>&- 9>&-
    echo $$ >"$TORVIA_SHELL_TMP/session.pid"
    # No notification banners over the windows in screenshots (the Shell
    # announces at start that the screen cannot be locked).
    gsettings set org.gnome.desktop.notifications show-banners false 2>/dev/null || true
    # The Shell's extensions service (org.gnome.Shell.Extensions, which
    # gnome-extensions talks to) quits 2 seconds after its last call; a call
    # that reaches it while it quits fails with "Failed to connect to GNOME
    # Shell". The services the bus starts for this session stay up instead.
    gdbus call --session --timeout 10 --dest org.freedesktop.DBus --object-path /org/freedesktop/DBus \
        --method org.freedesktop.DBus.UpdateActivationEnvironment "{'SHELL_DBUS_PERSIST': '1'}" >/dev/null \
        || die "cannot set the session bus's activation environment"
    # Files the Shell must find when it starts (user extensions, say).
    if [ -n "${TORVIA_SHELL_SETUP:-}" ]; then
        bash -c "$TORVIA_SHELL_SETUP" || die "the setup command failed"
    fi
    export TORVIA_SHELL_SCREEN=1280x800
    # The harness's extension is a system extension of this Shell alone: it
    # lies outside the home, in a data folder only the Shell reads.
    local shell_data="${XDG_DATA_DIRS:-/usr/local/share:/usr/share}"
    if [ "${TORVIA_SHELL_WINDOW_PLACES:-0}" = 1 ]; then
        mkdir -p "$TORVIA_SHELL_TMP/harness-data/gnome-shell/extensions" \
            && cp -r "$(dirname "$self")/$window_places_uuid" "$TORVIA_SHELL_TMP/harness-data/gnome-shell/extensions/" \
            || die "cannot install $window_places_uuid"
        shell_data="$TORVIA_SHELL_TMP/harness-data:$shell_data"
    fi
    XDG_DATA_DIRS="$shell_data" gnome-shell --headless --wayland --no-x11 --virtual-monitor "$TORVIA_SHELL_SCREEN" \
        >>"$TORVIA_SHELL_LOG" 2>&1 &
    shell_pid=$!
    export TORVIA_SHELL_PID="$shell_pid"

    # The limits below only bound waits for the Shell, which end when it
    # answers; a machine busy with builds can take a minute to start it.
    local deadline=$((SECONDS + 120)) up=0
    while [ "$SECONDS" -lt "$deadline" ]; do
        kill -0 "$shell_pid" 2>/dev/null || break
        if shell_answers; then up=1; break; fi
        sleep 0.2
    done
    if [ "$up" -ne 1 ]; then
        print_log_tail "GNOME Shell did not come up"
        stop_shell 2>/dev/null
        exit 125
    fi

    local sock
    sock="$(cd "$XDG_RUNTIME_DIR" && ls -1 wayland-* 2>/dev/null | grep -v '\.lock$' | head -n 1)"
    if [ -z "$sock" ]; then
        print_log_tail "GNOME Shell has no Wayland socket"
        stop_shell 2>/dev/null
        exit 125
    fi
    export WAYLAND_DISPLAY="$sock" GDK_BACKEND=wayland

    # The Shell starts in the overview; leave it so that windows show at
    # their real size.
    local o=$((SECONDS + 20))
    while [ "$SECONDS" -lt "$o" ]; do
        gdbus call --session --timeout 2 --dest org.gnome.Shell --object-path /org/gnome/Shell \
            --method org.freedesktop.DBus.Properties.Set org.gnome.Shell OverviewActive '<false>' \
            >/dev/null 2>&1
        sleep 0.1
        gdbus call --session --timeout 2 --dest org.gnome.Shell --object-path /org/gnome/Shell \
            --method org.freedesktop.DBus.Properties.Get org.gnome.Shell OverviewActive \
            2>/dev/null | grep -q false && break
    done

    # Bring the accessibility bus up now, so the command's first window
    # registers with it at once.
    gdbus call --session --timeout 10 --dest org.a11y.Bus --object-path /org/a11y/bus \
        --method org.a11y.Bus.GetAddress >/dev/null 2>&1 \
        || echo "in-shell-session: the accessibility bus did not start" >&2

    if [ "${TORVIA_SHELL_USER_THEMES:-0}" = 1 ]; then
        gnome-extensions enable "$user_theme_uuid" \
            || { print_log_tail "cannot enable User Themes"; stop_shell 2>/dev/null; exit 125; }
        local d=$((SECONDS + 60)) ok=0
        while [ "$SECONDS" -lt "$d" ]; do
            if gnome-extensions info "$user_theme_uuid" 2>/dev/null | grep -q 'State: ENABLED'; then
                ok=1; break
            fi
            sleep 0.1
        done
        [ "$ok" -eq 1 ] || { print_log_tail "User Themes did not become enabled"; stop_shell 2>/dev/null; exit 125; }
    fi

    if [ "${TORVIA_SHELL_WINDOW_PLACES:-0}" = 1 ]; then
        gnome-extensions enable "$window_places_uuid" \
            || { print_log_tail "cannot enable $window_places_uuid"; stop_shell 2>/dev/null; exit 125; }
        local p=$((SECONDS + 60)) answers=0
        while [ "$SECONDS" -lt "$p" ]; do
            if gdbus call --session --timeout 2 --dest org.gnome.Shell --object-path /io/github/torvia/WindowPlaces \
                --method io.github.torvia.WindowPlaces.Windows >/dev/null 2>&1; then
                answers=1; break
            fi
            sleep 0.1
        done
        [ "$answers" -eq 1 ] || { print_log_tail "$window_places_uuid does not answer"; stop_shell 2>/dev/null; exit 125; }
    fi

    if [ -n "${TORVIA_SHELL_G_DEBUG+set}" ]; then
        export G_DEBUG="$TORVIA_SHELL_G_DEBUG"
        unset TORVIA_SHELL_G_DEBUG
    fi
    "$@" <&0 &
    local cmd=$!
    trap 'kill -TERM "$cmd" 2>/dev/null; wait "$cmd"; stop_shell 2>/dev/null; exit 143' TERM INT
    wait "$cmd"
    local rc=$?
    trap - TERM INT
    if [ "$rc" -ne 0 ]; then
        print_log_tail "the command exited with status $rc" 12
        shell_state
    fi
    stop_shell 2>/dev/null
    exit "$rc"
}

case "${TORVIA_SHELL_STAGE:-}" in
    ns) unset TORVIA_SHELL_STAGE; stage_ns "$@" ;;
    session) unset TORVIA_SHELL_STAGE; stage_session "$@" ;;
    *) stage_outer "$@" ;;
esac
