#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Screenshots of the control gallery:  gallery-shots.sh GALLERY OUTDIR
set -euo pipefail
gallery="$1"; out="$2"
mkdir -p "$out"
for mode in controls dialog bar tiles; do
    "$gallery" "$mode" --quit-after 6000 &
    pid=$!
    sleep 2.5
    import -window root "$out/gallery-$mode.png"
    kill "$pid" 2>/dev/null || true
    wait "$pid" 2>/dev/null || true
done
