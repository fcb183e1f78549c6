#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""Runs clang-tidy over the files of src/, with the checks of .clang-tidy.

   clang-tidy-groups.py BUILD-FOLDER JOBS

Almost all of clang-tidy's time goes into parsing and matching the headers
(glibmm, gtkmm, JSON), not our code. So the files that build with the same
flags (one layer library) are read together, as one file that includes them
all, and the headers are checked once per group instead of once per file.
Files that cannot share a group (two helpers of the same name in anonymous
namespaces, say) are found by a quick parse and put in the next group.
Findings are reported at their place in the real file, once each, and
NOLINT comments work as usual. Exit status 1 when anything was found.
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


def split_point(stderr, files):
    """The first file of the group that the parse failed in (it clashes with
    one before it), or None."""
    index = {f: i for i, f in enumerate(files)}
    for line in stderr.splitlines():
        m = FINDING.match(line)
        if m and m.group(4) == "error":
            i = index.get(os.path.realpath(m.group(1)))
            if i is not None:
                return i
    return None


def groups_that_parse(folder, name, files, flags, directory):
    """Splits `files` into runs that parse as one file each."""
    done, rest, n = [], list(files), 0
    while rest:
        if len(rest) == 1:
            done.append(rest)
            break
        path = write_group(folder, "%s-%d" % (name, n), rest)
        probe = subprocess.run(["clang++"] + flags + ["-fsyntax-only", "-w", path],
                               cwd=directory, capture_output=True, text=True)
        if probe.returncode == 0:
            done.append(rest)
            break
        cut = split_point(probe.stderr, rest)
        if cut is None:
            # Not placed in one of the files: halve, and try each half.
            half = len(rest) // 2
            done.extend(groups_that_parse(folder, "%s-%dh" % (name, n), rest[:half], flags, directory))
            rest = rest[half:]
        else:
            # What came before the clash parsed as one: it is a group. A
            # first file that fails on its own is checked alone.
            cut = max(cut, 1)
            done.append(rest[:cut])
            rest = rest[cut:]
        n += 1
    return done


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

    names = {}
    with concurrent.futures.ThreadPoolExecutor(jobs) as pool:
        planned = []
        for (flags, directory), files in sorted(by_flags.items(), key=lambda kv: kv[1][0]):
            files = sorted(files)
            name = os.path.relpath(os.path.dirname(files[0]), SRC).replace(os.sep, "-") or "src"
            names[name] = names.get(name, -1) + 1
            name = "%s.%d" % (name, names[name])
            planned.append(pool.submit(groups_that_parse, folder, name, files, list(flags), directory))
        runs = []
        for fut, ((flags, directory), _) in zip(planned, sorted(by_flags.items(), key=lambda kv: kv[1][0])):
            for i, group in enumerate(fut.result()):
                stem = "%s-%s" % (os.path.basename(group[0])[:-4], len(group))
                path = write_group(folder, stem, group)
                runs.append(pool.submit(tidy, path, list(flags), directory, build))
        seen, findings, failed = set(), [], False
        for r in runs:
            rc, out = r.result()
            failed |= rc != 0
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
    if findings or failed:
        print("clang-tidy: %d findings" % len(findings))
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
