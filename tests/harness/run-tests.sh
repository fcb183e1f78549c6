#!/usr/bin/env bash
# Runs every test of a built tree. Tests that need a desktop start their own
# private session bus, dconf and (where asked) GNOME Shell or Xvfb.
set -euo pipefail
build="$1"
meson test -C "$build" --print-errorlogs --num-processes "$(nproc)"
