#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Kills the settings writer at random moments, many times over; the settings
# file must parse as one JSON object after every kill.
#   kill_during_writes.sh WRITE_LOOP_EXECUTABLE
set -euo pipefail
loop="$1"
home="$(mktemp -d /tmp/torvia-kill-XXXXXX)"
trap 'rm -rf "$home"' EXIT
file="$home/.RuoData/Torvia/data.json"
kills=30
for i in $(seq 1 "$kills"); do
    out="$home/out.txt"
    "$loop" "$home" >"$out" 2>&1 &
    pid=$!
    for _ in $(seq 1 200); do grep -q writing "$out" && break; sleep 0.01; done
    # A random moment between 0 and 150 ms into the writes.
    sleep "0.$(printf '%03d' $((RANDOM % 150)))"
    kill -9 "$pid"
    wait "$pid" 2>/dev/null || true
    if ! python3 -c 'import json,sys; d=json.load(open(sys.argv[1], encoding="utf-8")); assert isinstance(d, dict)' "$file"; then
        echo "not ok: data.json does not parse after kill $i"
        head -c 300 "$file"; echo
        exit 1
    fi
done
count="$(python3 -c 'import json,sys; print(json.load(open(sys.argv[1]))["count"])' "$file")"
[ ! -e "$file.broken" ] || { echo "not ok: a document was moved aside"; exit 1; }
echo "$kills passed, 0 failed"
echo "last count written: $count"
