#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Runs a command with its own Xvfb display (and a private desktop session),
# for window tests.   in-xvfb.sh COMMAND [ARGS...]
# TORVIA_XVFB_SCREEN: the screen's size and depth (default 1280x800x24).
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
fifo="$(mktemp -u /tmp/torvia-xvfb-XXXXXX)"
mkfifo "$fifo"
# Xvfb picks a free display itself and writes its number to the fifo. It
# never resets: by default it starts over when its last client goes, and a
# client connecting then (the screenshot after a program that closed by
# itself) is refused.
# The screen is 1280 by 800 unless the test asks for another size (windows
# larger than the screen are cut to it).
Xvfb -displayfd 3 -screen 0 "${TORVIA_XVFB_SCREEN:-1280x800x24}" -nolisten tcp -noreset 3>"$fifo" >/dev/null 2>&1 &
xpid=$!
trap 'kill $xpid 2>/dev/null || true; wait $xpid 2>/dev/null || true; rm -f "$fifo"' EXIT
read -r -t 20 disp <"$fifo"
export GDK_BACKEND=x11 GSK_RENDERER=cairo
bash "$here/in-desktop-session.sh" env DISPLAY=":$disp" "$@"
