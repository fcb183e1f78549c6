#!/bin/bash
# SPDX-License-Identifier: GPL-3.0-or-later
# kill -9 at random moments while the program's own write paths run in a
# loop (fault-writer: settings writes, colour edits applied over a theme's
# stylesheet, backups): after each kill, data.json, both config.zip files
# and the stylesheet (and its working copy) are each a whole old or new file,
# and no start moved data.json aside as broken.
#   kill_during_writes.sh FAULT_WRITER [WRITES]
# Stops once WRITES (default 200) writes have been started, and prints the
# figures. TORVIA_FAULT_SEED repeats one run's kill moments.
set -u
writer="$1"
writes_wanted="${2:-200}"
seed="${TORVIA_FAULT_SEED:-$$}"
RANDOM=$seed

home="$(mktemp -d "${TMPDIR:-/tmp}/torvia-kill.XXXXXX")"
log="$home/../$(basename "$home").log"
trap 'rm -rf "$home" "$log"' EXIT
fail() {
    echo "--- the writer's last lines:" >&2
    tail -n 8 "$log" >&2
    echo "FAIL (seed $seed, kill $kills): $*" >&2
    exit 1
}

# The program's places in the temporary home only.
export HOME="$home" XDG_CONFIG_HOME="$home/.config" XDG_DATA_HOME="$home/.local/share" XDG_CACHE_HOME="$home/.cache"
mkdir -p "$home/.themes/Materia" "$home/.RuoData/Torvia" "$home/Backups"
cp -r /usr/share/themes/Materia/gtk-3.0 /usr/share/themes/Materia/index.theme "$home/.themes/Materia/"
echo '{}' > "$home/.RuoData/Torvia/data.json"
"$writer" setup "$home" || fail "setup"
css="$home/.themes/Materia/gtk-3.0/gtk.css"

# The settings document is whole: an object whose pad has the length and
# letter of its round, and its round is the one started last or the one
# before it (old or new).
check_settings() {
    /usr/bin/python3 - "$home/.RuoData/Torvia/data.json" "$1" <<'EOF' || return 1
import json, sys
path, started = sys.argv[1], int(sys.argv[2])
with open(path, encoding="utf-8") as f:
    doc = json.load(f)
assert isinstance(doc, dict), "not an object"
r = doc.get("faultRound", 0)
if r == 0:
    assert started <= 1, f"no round in the file, round {started} started"
    sys.exit(0)
pad = doc["faultPad"]
assert len(pad) == 20000 + (r % 7) * 1000 and pad == chr(ord("a") + r % 26) * len(pad), f"round {r}: torn pad"
assert r in (started, started - 1), f"round {r} in the file, round {started} started last"
EOF
}

same_as_one() {
    cmp -s "$1" "$home/expected/old.css" || cmp -s "$1" "$home/expected/new.css"
}

check_archive() {
    [ -e "$1" ] || return 0
    unzip -tqq "$1" >/dev/null 2>&1 || return 1
    unzip -l "$1" | grep -q ' bckup/config.torvia$'
}

# The checks have teeth: a torn copy of each kind of file is refused.
head -c 1000 "$home/expected/new.css" > "$home/torn.css"
same_as_one "$home/torn.css" && fail "the stylesheet check took a torn file"
printf '{"faultRound": 3, "faultPad": "ddd' > "$home/torn.json"
( cd "$home/.themes" && zip -q -r "$home/whole.zip" Materia ) || fail "zip"
head -c 20000 "$home/whole.zip" > "$home/torn.zip"
check_archive "$home/torn.zip" && fail "the archive check took a torn archive"
/usr/bin/python3 -c 'import json,sys; json.load(open(sys.argv[1]))' "$home/torn.json" 2>/dev/null \
    && fail "the settings check took a torn file"
rm -f "$home/torn.css" "$home/torn.json" "$home/whole.zip" "$home/torn.zip"

kills=0 started=0 settings_started=0 last_round=0 counts_settings=0 counts_colour=0 counts_backup=0
while [ "$started" -lt "$writes_wanted" ]; do
    : > "$log"
    "$writer" loop "$home" > "$log" 2>&1 &
    pid=$!
    # Wait for the loop to start (bounded), then let it run a random while.
    for _ in $(seq 1 400); do
        grep -q '^ready$' "$log" && break
        kill -0 "$pid" 2>/dev/null || break
        sleep 0.025
    done
    grep -q '^ready$' "$log" || fail "the writer did not start"
    sleep "0.$(printf '%03d' $((RANDOM % 250)))"
    kill -9 "$pid" 2>/dev/null
    wait "$pid" 2>/dev/null
    kills=$((kills + 1))
    grep -q '^fault-writer:' "$log" && fail "the writer failed: $(grep '^fault-writer:' "$log")"

    s=$(grep -c '^settings [0-9]' "$log"); c=$(grep -c '^colour [0-9]' "$log"); b=$(grep -c '^backup [0-9]' "$log")
    counts_settings=$((counts_settings + s)) counts_colour=$((counts_colour + c)) counts_backup=$((counts_backup + b))
    started=$((started + s + c + b))
    round=$(grep '^settings [0-9]' "$log" | tail -n 1 | cut -d' ' -f2)
    [ -n "$round" ] && last_round=$round

    check_settings "$last_round" || fail "data.json is not a whole old or new file"
    # The next start found it whole: nothing was moved aside as broken.
    [ -e "$home/.RuoData/Torvia/data.json.broken" ] && fail "data.json was moved aside as broken"
    for f in "$css" "$css-new"; do
        [ -e "$f" ] || { [ "$f" = "$css" ] && fail "the stylesheet is missing"; continue; }
        same_as_one "$f" || fail "$(basename "$f") is neither the old nor the new whole file"
    done
    for z in "$home/.RuoData/Torvia/config.zip" "$home/Backups/config.zip"; do
        check_archive "$z" || fail "$z is not a whole archive"
    done
done

# What a kill left beside the files (temporary files, staging folders):
# never taken for the files themselves, and cleared by the next run.
strays=$(find "$home/.RuoData/Torvia" "$home/.themes/Materia/gtk-3.0" "$home/Backups" -mindepth 1 -maxdepth 1 \
    ! -name 'data.json' ! -name 'config.zip' ! -name 'gtk.css' ! -name 'gtk-dark.css' ! -name 'gtk.css-new' \
    ! -name assets ! -name icons -printf '%f ')
echo "kills $kills; writes started $started (settings $counts_settings, colour edits $counts_colour," \
     "backups $counts_backup); every file whole after each kill; left beside them: ${strays:-nothing} (seed $seed)"
