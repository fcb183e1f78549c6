#!/usr/bin/python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""Unpacks web font files (WOFF2 or WOFF) into plain TrueType files.

The text toolkit's shaper reads only plain sfnt files, so the web fonts are
unpacked once when they are fetched.   woff-to-ttf.py IN.woff2 OUT.ttf
Needs Debian's python3-fonttools and python3-brotli.
"""
import sys

from fontTools.ttLib import TTFont


def main() -> int:
    font = TTFont(sys.argv[1])
    font.flavor = None
    font.save(sys.argv[2])
    return 0


if __name__ == "__main__":
    sys.exit(main())
