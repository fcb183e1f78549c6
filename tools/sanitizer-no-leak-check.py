#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""The window tests' leak checker options (tools/check-sanitizers.sh).

   sanitizer-no-leak-check.py LISTING OUT-FOLDER TEST...

Of the chosen TESTs, those run under Xvfb (tests/harness/in-xvfb.sh) get
no leak checker and the fast unwinder: an options file in OUT-FOLDER named
after the test's program and after each program it starts (named in its
environment), which ASan reads through include_if_exists=OUT-FOLDER/%b.
LISTING is the build's `meson introspect --tests --targets`. Prints the
tests it names.
"""
import json, os, sys
data, out, chosen = json.load(open(sys.argv[1])), sys.argv[2], set(sys.argv[3:])
programs = {os.path.basename(f) for t in data["targets"] if t["type"] == "executable" for f in t["filename"]}
names = []
for t in data["tests"]:
    if t["name"] in chosen and "in-xvfb.sh" in " ".join(t["cmd"]):
        names.append(t["name"])
        # The test's program, and the programs it starts (named in its environment).
        for arg in t["cmd"] + list((t.get("env") or {}).values()):
            if os.path.basename(arg) in programs:
                with open(os.path.join(out, os.path.basename(arg)), "w") as f:
                    f.write("detect_leaks=0:fast_unwind_on_malloc=1\n")
print("check-sanitizers: no leak checker in " + " ".join(sorted(names)))
