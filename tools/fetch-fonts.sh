#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Fetches the app's fonts (Lexend Deca, Audiowide, Gruppo) from their npm
# packages into the given folder as TrueType files. The packages ship web
# fonts only; fontconfig lists WOFF2 files but the text shaper (HarfBuzz)
# reads only plain TrueType, so the WOFF2 files are unpacked with Debian's
# fontTools (tools/woff-to-ttf.py). The app falls back to the system font when
# they are missing, but the set-up is not complete without them: a failure
# here stops it with a message.
set -uo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
dest="$1"
mkdir -p "$dest"
have_fonts() {
    for f in audiowide-latin-400-normal lexend-deca-latin-300-normal gruppo-latin-400-normal; do
        [ -s "$dest/$f.ttf" ] || return 1
    done
}
if have_fonts; then exit 0; fi
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
if (cd "$work" && npm pack --silent @fontsource/lexend-deca@5 @fontsource/audiowide@5 @fontsource/gruppo@5 >/dev/null 2>&1); then
    for t in "$work"/*.tgz; do tar -xzf "$t" -C "$work"; mv "$work/package" "$work/$(basename "$t" .tgz)"; done
    # Latin subsets of every weight.
    count=0
    while IFS= read -r -d '' f; do
        name="$(basename "$f" .woff2)"
        if /usr/bin/python3 "$here/woff-to-ttf.py" "$f" "$dest/$name.ttf"; then count=$((count + 1)); fi
    done < <(find "$work" -name '*-latin-[0-9]*-normal.woff2' -print0)
    echo "Fonts in $dest: $count files"
fi
if ! have_fonts; then
    echo "fetch-fonts: could not fetch the fonts (Lexend Deca, Audiowide, Gruppo) from npm into $dest" >&2
    exit 1
fi
