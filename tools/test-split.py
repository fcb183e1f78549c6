#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""Which of a build folder's tests the test command runs in which build.

   test-split.py BUILD-FOLDER sanitizer|plain [--targets] [--listing FILE]

Every test names its tier in its Meson suite (tests/README.md): `logic`,
`desktop`, `window`, `shell`, `e2e`, `structure`, `harness`, `faults`,
`fuzz`, `bench` or `memory`. The logic, desktop, window and fuzz-corpus tests
run in the sanitizer build (the program built with AddressSanitizer and
UndefinedBehaviorSanitizer); the others, and a test also in the suite
`plain-build`, run in the plain build. So each test runs once. A test
without exactly one tier, or in a suite named nowhere here, fails the
command. Prints the names of one side's tests, or with --targets the build
targets they run (what that build must build). With --listing, the build's
tests and targets are read from FILE (the output of
`meson introspect --tests --targets`) instead of asking Meson again.
"""
import json
import os
import subprocess
import sys


TIERS = {"logic", "desktop", "window", "shell", "e2e", "structure", "harness", "faults", "fuzz", "bench", "memory"}
SANITIZED_TIERS = {"logic", "desktop", "window", "fuzz"}
# A test of a sanitized tier that runs in the plain build all the same:
# startup-program, which starts the real program from cold, end to end.
# (The memory tests have a tier of their own: they measure the program's
# memory, which the sanitizers' bookkeeping grows.)
PLAIN_BUILD = "plain-build"


def suites(test):
    # Meson lists a suite as "project:suite".
    return {s.split(":", 1)[-1] for s in test.get("suite", [])}


def tier_faults(tests):
    faults = []
    for t in tests:
        named = suites(t)
        tiers = named & TIERS
        if len(tiers) != 1:
            faults.append("%s: %s tiers (%s)" % (t["name"], len(tiers), ", ".join(sorted(tiers)) or "none"))
        unknown = named - TIERS - {PLAIN_BUILD}
        if unknown:
            faults.append("%s: unknown suite %s" % (t["name"], ", ".join(sorted(unknown))))
    return faults


def sanitizer_side(test):
    named = suites(test)
    return bool(named & SANITIZED_TIERS) and PLAIN_BUILD not in named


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
    faults = tier_faults(data["tests"])
    if faults:
        print("test-split: every test names one tier in its suite:\n  " + "\n  ".join(faults), file=sys.stderr)
        return 2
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
