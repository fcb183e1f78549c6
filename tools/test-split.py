#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""Which of a build folder's tests the test command runs in which build.

   test-split.py BUILD-FOLDER sanitizer|plain [--targets] [--listing FILE]

The unit, desktop and window tests run in the sanitizer build (the program
built with AddressSanitizer and UndefinedBehaviorSanitizer); the end-to-end
roads, the tests inside a real GNOME Shell, the fault scripts, the harness's
own checks, the structure test, the memory tests and the benchmarks' quick
runs in the plain build. So each test runs once. Prints the names of one side's tests, or with
--targets the build targets they run (what that build must build). With
--listing, the build's tests and targets are read from FILE (the output of
`meson introspect --tests --targets`) instead of asking Meson again.
"""
import json
import os
import subprocess
import sys


def sanitizer_side(test):
    name, cmd = test["name"], " ".join(test["cmd"])
    # startup-program starts the real program from cold, end to end.
    # memory-* measure the program's own memory, which the sanitizers' grows.
    if name.startswith(("e2e-", "bench-", "harness-", "faults-", "memory-")) or name in ("layers", "startup-program"):
        return False
    return "in-shell-session.sh" not in cmd


def main():
    args = sys.argv[1:]
    listing_file = None
    if "--listing" in args:
        at = args.index("--listing")
        listing_file = args[at + 1] if at + 1 < len(args) else None
        del args[at:at + 2]
    if listing_file is None and "--listing" in sys.argv or len(args) not in (2, 3) \
            or args[1] not in ("sanitizer", "plain") or args[2:] not in ([], ["--targets"]):
        print(__doc__.strip(), file=sys.stderr)
        return 2
    build, side, targets_wanted = os.path.realpath(args[0]), args[1], len(args) == 3
    if listing_file:
        with open(listing_file) as f:
            listing = f.read()
    else:
        listing = subprocess.run(["meson", "introspect", "--tests", "--targets", build],
                                 capture_output=True, text=True, check=True).stdout
    data = json.loads(listing)
    chosen = [t for t in data["tests"] if sanitizer_side(t) == (side == "sanitizer")]
    if not targets_wanted:
        print("\n".join(t["name"] for t in chosen))
        return 0
    files = {t["id"]: t["filename"] for t in data["targets"]}
    out = set()
    for t in chosen:
        for dep in t.get("depends", []):
            for f in files.get(dep, []):
                out.add(os.path.relpath(f, build))
    print("\n".join(sorted(out)))
    return 0


if __name__ == "__main__":
    sys.exit(main())
