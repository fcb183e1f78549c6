#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Runs the full benchmarks of a build folder.   run.sh BUILD
set -euo pipefail
build="${1:?usage: run.sh BUILD}"
"$build/bench/bench-css-colours"
"$build/bench/bench-inventory"
"$build/bench/bench-theme-editing"
here="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
bash "$here/tests/harness/in-xvfb.sh" "$build/bench/bench-tile-redraw"
bash "$here/tests/harness/in-xvfb.sh" /usr/bin/python3 "$here/bench/startup.py" "$build/bench/startup-probe" --goals
bash "$here/tests/harness/in-desktop-session.sh" "$build/bench/bench-adaptive"
bash "$here/tests/harness/in-desktop-session.sh" "$build/bench/bench-config"
TORVIA_SHELL_SETUP='n=$((30 - $(ls /usr/share/gnome-shell/extensions | wc -l))); for i in $(seq $n); do bash '"$here"'/tests/extensions/user-extension.sh bench$i@torvia.test Bench$i $i; done' \
    bash "$here/tests/harness/in-shell-session.sh" "$build/bench/bench-extensions"
bash "$here/tests/harness/in-xvfb.sh" "$build/bench/bench-store"
