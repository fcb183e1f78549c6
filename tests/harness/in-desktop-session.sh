#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Runs a command inside a private desktop session: its own home folder, its
# own session bus, real dconf (activated on that bus) behind gsettings.
#   in-desktop-session.sh COMMAND [ARGS...]
# The command sees HOME, XDG_CONFIG_HOME, XDG_RUNTIME_DIR and
# DBUS_SESSION_BUS_ADDRESS of the private session; the folder is removed after.
# The session bus and the services it starts (dconf, the accessibility bus,
# which GTK starts on demand) log to TORVIA_SESSION_LOG, not to the
# command's output.
set -euo pipefail
tmp="$(mktemp -d /tmp/torvia-session-XXXXXX)"
cleanup() { rm -rf "$tmp"; }
trap cleanup EXIT
mkdir -p "$tmp/home/Documents" "$tmp/home/.config" "$tmp/run"
chmod 700 "$tmp/run"
printf 'XDG_DOCUMENTS_DIR="$HOME/Documents"\n' > "$tmp/home/.config/user-dirs.dirs"
export HOME="$tmp/home" XDG_CONFIG_HOME="$tmp/home/.config" XDG_RUNTIME_DIR="$tmp/run"
export XDG_CACHE_HOME="$tmp/home/.cache" XDG_DATA_HOME="$tmp/home/.local/share"
export GSETTINGS_BACKEND=dconf
unset DISPLAY WAYLAND_DISPLAY
export TORVIA_SESSION_LOG="$tmp/session.log"
# The command gets this script's stdout and stderr back (fds 8 and 9).
# The session's services do not get the tests' G_DEBUG; the command does.
[ -n "${G_DEBUG+set}" ] && export TORVIA_SESSION_G_DEBUG="$G_DEBUG"
env -u G_DEBUG dbus-run-session -- bash -c '
    exec 1>&8 2>&9 8>&- 9>&-
    if [ -n "${TORVIA_SESSION_G_DEBUG+set}" ]; then
        export G_DEBUG="$TORVIA_SESSION_G_DEBUG"; unset TORVIA_SESSION_G_DEBUG
    fi
    exec "$@"' in-desktop-session "$@" \
    8>&1 9>&2 >>"$TORVIA_SESSION_LOG" 2>&1
