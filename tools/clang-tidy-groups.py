#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""Runs clang-tidy over the files of src/, with the checks of .clang-tidy.

   clang-tidy-groups.py BUILD-FOLDER JOBS

Almost all of clang-tidy's time goes into parsing and matching the headers
(glibmm, gtkmm, JSON), not our code. So the files that build with the same
flags (one layer library) are read together, as one file that includes them
all, and the headers are checked once per layer instead of once per file.
Each layer must compile as one unit, as its unity build may put any of its
files together: two helpers of one name in anonymous namespaces of a layer,
or a helper named as something of the layer's namespace, fail the check
with the compiler's error. Findings are reported at their place in the real
file, once each, and NOLINT comments work as usual. Exit status 1 when
anything was found.
"""
import concurrent.futures
import json
import os
import re
import shlex
import subprocess
import sys

HERE = os.path.dirname(os.path.dirname(os.path.realpath(__file__)))
SRC = os.path.join(HERE, "src") + os.sep
FINDING = re.compile(r"^(\S+?):(\d+):(\d+): (warning|error): ")
# The files Meson's unity build compiles as one (BUILD/.../<target>-unity<N>.cpp).
UNITY_FILE = re.compile(r"-unity\d+\.cpp$")
UNITY_PART = re.compile(r"^#include\s*[<\"]([^>\"]+\.cpp)[>\"]\s*$", re.M)


def flags_of(entry):
    """The compile command of an entry without its input, output and the
    build's precompiled header (GCC's, which clang cannot read)."""
    args = shlex.split(entry["command"]) if "command" in entry else list(entry["arguments"])
    out, skip = [], False
    for i, a in enumerate(args[1:], 1):
        if skip:
            skip = False
            continue
        if a in ("-o", "-MQ", "-MF", "-c"):
            skip = True
            continue
        if a in ("-MD", "-MMD") or a.startswith("-fdiagnostics-color"):
            continue
        if a == "-include" and i + 1 < len(args) and args[i + 1].endswith("_pch.hpp"):
            skip = True
            continue
        if os.path.normpath(os.path.join(entry["directory"], a)) in (entry["_file"], entry.get("_input")):
            continue
        out.append(a)
    return out


def write_group(folder, name, files):
    path = os.path.join(folder, name + ".cpp")
    text = "".join('#include "%s"\n' % f for f in files)
    old = open(path).read() if os.path.exists(path) else None
    if old != text:
        with open(path, "w") as f:
            f.write(text)
    return path


def ere(text):
    """`text` as a POSIX extended regular expression (clang-tidy's kind)."""
    return "".join("\\" + c if c in ".[]()*+?{}|^$\\" else c for c in text)


def tidy(path, flags, directory, build):
    # Our headers are seen through the layers' include roots
    # (BUILD/src/layers/<layer>/<layer> -> src/<layer>).
    ours = "(%s|%s)" % (ere(SRC), ere(os.path.join(build, "src", "layers") + os.sep))
    run = subprocess.run(["clang-tidy", "--quiet", "--config-file=" + os.path.join(HERE, ".clang-tidy"),
                          "--header-filter=" + ours + r".*\.(hpp|cpp)$",
                          # the group file itself includes .cpp files
                          "--checks=-bugprone-suspicious-include",
                          path, "--"] + flags,
                         cwd=directory, capture_output=True, text=True)
    return run.returncode, run.stdout


def main():
    if len(sys.argv) != 3:
        print("usage: clang-tidy-groups.py BUILD-FOLDER JOBS", file=sys.stderr)
        return 2
    build, jobs = os.path.realpath(sys.argv[1]), int(sys.argv[2])
    with open(os.path.join(build, "compile_commands.json")) as f:
        entries = json.load(f)
    # A unity build's file stands for the files it includes, each checked
    # with its flags.
    real = []
    for e in entries:
        # The layers test compiles files of src/ once more, with the fuzz
        # build's flags (tests/layers): they are checked in their layer.
        if e.get("output", "").startswith("tests" + os.sep):
            continue
        path = os.path.realpath(os.path.join(e["directory"], e["file"]))
        if UNITY_FILE.search(path) and not path.startswith(SRC):
            with open(path) as f:
                for part in UNITY_PART.findall(f.read()):
                    real.append(dict(e, _file=os.path.realpath(os.path.join(os.path.dirname(path), part)),
                                     _input=os.path.normpath(os.path.join(e["directory"], e["file"]))))
        else:
            real.append(dict(e, _file=path))
    by_flags = {}
    for e in real:
        if e["_file"].startswith(SRC) and e["_file"].endswith(".cpp"):
            key = tuple(flags_of(e))
            by_flags.setdefault((key, e["directory"]), []).append(e["_file"])
    folder = os.path.join(build, "clang-tidy")
    os.makedirs(folder, exist_ok=True)

    # A file that includes a .cpp file would hide in a group: none may.
    for files in by_flags.values():
        for f in files:
            with open(f, errors="replace") as src:
                if re.search(r'^\s*#\s*include\s*[<"][^>"]*\.cpp[>"]', src.read(), re.M):
                    print("%s: includes a .cpp file" % f)
                    return 1

    with concurrent.futures.ThreadPoolExecutor(jobs) as pool:
        runs = []
        for (flags, directory), files in sorted(by_flags.items(), key=lambda kv: kv[1][0]):
            files = sorted(files)
            layer = os.path.relpath(files[0], SRC).split(os.sep)[0]
            stem = "%s-%s-%s" % (layer, os.path.basename(files[0])[:-4], len(files))
            path = write_group(folder, stem, files)
            runs.append((layer, pool.submit(tidy, path, list(flags), directory, build)))
        seen, findings, failed = set(), [], False
        apart = []
        for layer, r in runs:
            rc, out = r.result()
            failed |= rc != 0
            # A compiler error (clang-tidy's own findings are warnings).
            if re.search(r"^\S+:\d+:\d+: error: .*\[clang-diagnostic-error\]$", out, re.M):
                apart.append(layer)
            block = None
            for line in out.splitlines():
                m = FINDING.match(line)
                if m:
                    key = (os.path.realpath(m.group(1)), m.group(2), m.group(3), line[m.end():])
                    block = None if key in seen else []
                    if block is not None:
                        seen.add(key)
                        findings.append(block)
                        line = "%s:%s:%s: %s: %s" % (os.path.relpath(key[0], HERE), key[1], key[2], m.group(4), key[3])
                if block is not None:
                    block.append(line)
    for block in findings:
        print("\n".join(block))
    for layer in sorted(set(apart)):
        print("clang-tidy: the files of src/%s do not compile as one unit (the errors above; "
              "two of its files define one name?)" % layer)
    if findings or failed:
        print("clang-tidy: %d findings" % len(findings))
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
