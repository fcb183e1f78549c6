#!/usr/bin/env bash
# Fetches the app's fonts (Lexend Deca, Audiowide, Gruppo) from their npm
# packages into the given folder. The app falls back to the system font when
# they are missing, so a failure here is reported and not fatal.
set -uo pipefail
dest="$1"
mkdir -p "$dest"
if compgen -G "$dest/*.woff2" >/dev/null || compgen -G "$dest/*.ttf" >/dev/null; then exit 0; fi
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
if (cd "$work" && npm pack --silent @fontsource/lexend-deca@5 @fontsource/audiowide@5 @fontsource/gruppo@5 >/dev/null 2>&1); then
    for t in "$work"/*.tgz; do tar -xzf "$t" -C "$work"; mv "$work/package" "$work/$(basename "$t" .tgz)"; done
    # Latin subsets of the weights the app uses.
    find "$work" -name '*-latin-[0-9]*-normal.woff2' -exec cp {} "$dest/" \;
    echo "Fonts in $dest: $(ls "$dest" | wc -l) files"
else
    echo "Could not fetch the fonts from npm; the app will use the system font."
fi
exit 0
