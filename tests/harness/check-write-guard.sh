#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# The test runner's write guard: nothing changed passes; a file written into
# a watched system folder or into a place of the home that the program
# writes to fails and is named; the rest of the home is not watched.
set -uo pipefail
guard="$(dirname "${BASH_SOURCE[0]}")/write-guard.py"
base="$(mktemp -d /tmp/torvia-guard-XXXXXX)"
trap 'rm -rf "$base"' EXIT
home="$base/home" system="$base/themes"
mkdir -p "$home/.RuoData/Torvia" "$home/.themes/Arc/gtk-3.0" "$home/other" "$system/Arc/gtk-3.0"
echo '{}' >"$home/.RuoData/Torvia/data.json"
echo 'a' >"$system/Arc/gtk-3.0/gtk.css"
failed=0
snap() { /usr/bin/python3 "$guard" snapshot "$home" "$base/$1.json" "$system"; }
compare() { /usr/bin/python3 "$guard" compare "$base/before.json" "$base/after.json" >"$base/out.txt"; }

snap before
echo 'noise' >"$home/other/file"        # outside the watched places
snap after
compare || { echo "not ok: a change outside the watched places failed the guard"; cat "$base/out.txt"; failed=1; }

echo '/* extracted */' >"$system/Arc/gtk-3.0/theme.css"
echo '{"a":1}' >"$home/.RuoData/Torvia/data.json"
touch -d '2001-01-01' "$home/.RuoData/Torvia/data.json"
rm "$system/Arc/gtk-3.0/gtk.css"
snap after
if compare; then
    echo "not ok: stray writes passed the guard"; failed=1
else
    for want in "created: $system/Arc/gtk-3.0/theme.css" "changed: $home/.RuoData/Torvia/data.json" \
                "removed: $system/Arc/gtk-3.0/gtk.css"; do
        grep -qxF "write guard: $want" "$base/out.txt" || { echo "not ok: not reported: $want"; failed=1; }
    done
fi
cat "$base/out.txt"
[ "$failed" = 0 ] && echo "write guard ok"
exit "$failed"
