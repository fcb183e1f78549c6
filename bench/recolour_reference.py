#!/usr/bin/python3
# SPDX-License-Identifier: GPL-3.0-or-later
# The colour benchmark's reference for a whole rewrite, written apart from
# the program's scanner:
#   recolour_reference.py MAP IN OUT
# MAP holds one edit a line, "rrggbb rrggbb" (from, to). Every colour of the
# map is replaced at once (an edit's result is never edited again) where it
# stands as "rgb(R, G, B" or "rgba(R, G, B" (decimal channels 0-255 without
# leading zeros, the blue one not followed by a digit or a point: only the
# channels change) or as six hexadecimal digits of one case (the case kept).
import re
import sys

RGB = re.compile(r"rgba?\((0|[1-9][0-9]{0,2}), (0|[1-9][0-9]{0,2}), (0|[1-9][0-9]{0,2})(?![0-9.])")
HEX6 = re.compile(r"[0-9a-fA-F]{6}")


def main():
    edits = {}
    for line in open(sys.argv[1]):
        a, b = line.split()
        edits.setdefault(int(a, 16), int(b, 16))
    text = open(sys.argv[2], encoding="latin-1").read()
    out, i, flushed, n = [], 0, 0, len(text)
    while i < n:
        if text[i] == "r":
            m = RGB.match(text, i)
            if m:
                r, g, b = (int(x) for x in m.groups())
                to = edits.get((r << 16) | (g << 8) | b) if max(r, g, b) <= 255 else None
                if to is not None:
                    start = text.index("(", i) + 1
                    out.append(text[flushed:start])
                    out.append("%d, %d, %d" % (to >> 16, (to >> 8) & 255, to & 255))
                    i = flushed = m.end()
                    continue
            i += 1
            continue
        m = HEX6.match(text, i)
        if m:
            word = m.group(0)
            lower, upper = any(c in "abcdef" for c in word), any(c in "ABCDEF" for c in word)
            to = None if lower and upper else edits.get(int(word, 16))
            if to is not None:
                out.append(text[flushed:i])
                out.append(("%06X" if upper else "%06x") % to)
                i = flushed = i + 6
                continue
        i += 1
    out.append(text[flushed:])
    open(sys.argv[3], "w", encoding="latin-1").write("".join(out))


if __name__ == "__main__":
    main()
