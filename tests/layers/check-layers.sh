#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# check-layers.sh NINJA BUILD SRC CHECK_ALONE
#     (fails:TARGET | builds:TARGET | apart:OBJECTS | reaches:OBJECTS)...
# Builds each probe target and checks that it fails because an included
# file is not found, or that it builds. Checks with CHECK_ALONE
# (check-alone.py) that the files compiled into each OBJECTS folder include
# neither the task machinery nor gtkmm (apart), or that they do (reaches: a
# probe that shows the check catches it). Then checks that no source reaches
# around the include roots with a relative include ("../").
set -uo pipefail
ninja="$1" build="$2" src="$3" check_alone="$4"
shift 4
bad=0
for probe in "$@"; do
    want="${probe%%:*}" target="${probe#*:}"
    if [ "$want" = apart ] || [ "$want" = reaches ]; then
        out="$(/usr/bin/python3 "$check_alone" "$build" "$target" 2>&1)"
        rc=$?
        if [ "$want" = apart ] && [ $rc -eq 0 ]; then
            echo "ok: $(tail -n 1 <<<"$out")"
        elif [ "$want" = reaches ] && [ $rc -eq 1 ]; then
            echo "ok: caught: $(head -n 1 <<<"$out")"
        else
            echo "FAIL: $target:"; echo "$out"; bad=1
        fi
        continue
    fi
    out="$("$ninja" -C "$build" "$target" 2>&1)"
    rc=$?
    if [ "$want" = builds ]; then
        if [ $rc -ne 0 ]; then echo "FAIL: $target should build:"; echo "$out"; bad=1; else echo "ok: $target builds"; fi
    else
        if [ $rc -eq 0 ]; then
            echo "FAIL: $target built, but it includes a file its layer must not see"; bad=1
        elif ! grep -q 'No such file or directory' <<<"$out"; then
            echo "FAIL: $target failed for another reason:"; echo "$out"; bad=1
        else
            echo "ok: $target fails: $(grep -m1 'No such file or directory' <<<"$out")"
        fi
    fi
done
if grep -rnE '^\s*#\s*include\s*"\.\./' "$src"; then
    echo "FAIL: relative includes reach around the layers' include roots"; bad=1
else
    echo "ok: no relative includes in $src"
fi
exit $bad
