#!/usr/bin/env bash
# Runs a command inside a private desktop session: its own home folder, its
# own session bus, real dconf (activated on that bus) behind gsettings.
#   in-desktop-session.sh COMMAND [ARGS...]
# The command sees HOME, XDG_CONFIG_HOME, XDG_RUNTIME_DIR and
# DBUS_SESSION_BUS_ADDRESS of the private session; the folder is removed after.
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
dbus-run-session -- "$@"
