#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Runs a command with the Secret Service (gnome-keyring) on the current
# session bus: a login keyring in $HOME, created and unlocked with a
# throw-away password, becomes the default collection. Use it inside
# in-desktop-session.sh or in-shell-session.sh (the daemon ends with the
# session bus).
#   with-keyring.sh COMMAND [ARGS...]
set -euo pipefail
printf 'torvia-test-keyring' | gnome-keyring-daemon --unlock --components=secrets --daemonize >/dev/null
ready=0
for _ in $(seq 100); do
    if gdbus call --session --dest org.freedesktop.secrets --object-path /org/freedesktop/secrets \
        --method org.freedesktop.Secret.Service.ReadAlias default 2>/dev/null | grep -q collection/login; then
        ready=1; break
    fi
    sleep 0.05
done
[ "$ready" -eq 1 ] || { echo "with-keyring: the login keyring did not come up" >&2; exit 125; }
exec "$@"
