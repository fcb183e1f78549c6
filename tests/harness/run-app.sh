#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Starts the app. Without a display it runs inside a private headless desktop
# and saves a screenshot (to OUT.png when given, see headless-app.sh).
#   run-app.sh EXE [OUT.png]
set -euo pipefail
exe="$1"
if [ -n "${WAYLAND_DISPLAY:-}" ] || [ -n "${DISPLAY:-}" ]; then
    exec "$exe"
fi
exec bash "$(dirname "$0")/headless-app.sh" "$@"
