#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""Whether the files of a probe library stay apart from the task machinery
and gtkmm, as the files the fuzz build compiles alone must.

   check-alone.py BUILD OBJECT-FOLDER

Runs the preprocessor over each file the build compiles into OBJECT-FOLDER
(BUILD/compile_commands.json has its command) and names each file that
includes the task machinery itself (platform/Task.hpp, Async.hpp or
Worker.hpp: the coroutines, timers and workers the fuzz build does not
link) or writes a coroutine (co_await, co_return, co_yield), and each file
that reaches gtkmm through any header (the library's dependencies leave it
out of sight, so its include is not found). A header that declares the
coroutine halves of a class beside its text-only half may include
platform/Task.hpp: the file compiled alone defines none of them. Exit
status 0 when no file does, 1 when one does, 2 when the folder has no file
or a file fails for another reason.
"""
import json
import re
import os
import shlex
import subprocess
import sys

DROPPED_WITH_VALUE = {"-o", "-MF", "-MQ", "-MT"}
DROPPED = {"-c", "-MD", "-MMD"}
MACHINERY = ("platform/Task.hpp", "platform/Async.hpp", "platform/Worker.hpp")
HEADER_LINE = re.compile(r"^\.+ ")
COROUTINE = re.compile(r"\bco_(await|return|yield)\b")


def included(entry):
    args = shlex.split(entry["command"]) if "command" in entry else list(entry["arguments"])
    out, skip = [], False
    for a in args:
        if skip:
            skip = False
        elif a in DROPPED_WITH_VALUE:
            skip = True
        elif a not in DROPPED and not a.startswith("-fdiagnostics-color"):
            out.append(a)
    # -H lists each header on the error stream, after one dot per level:
    # ". header" is one the file includes itself.
    run = subprocess.run(out + ["-M", "-H"], cwd=entry["directory"], capture_output=True, text=True)
    own = [line[2:] for line in run.stderr.splitlines() if line.startswith(". ")]
    errors = "\n".join(line for line in run.stderr.splitlines() if not HEADER_LINE.match(line))
    return run.returncode, run.stdout.replace("\\\n", " ").split(":", 1)[-1].split(), own, errors


def main():
    if len(sys.argv) != 3:
        print(__doc__.strip(), file=sys.stderr)
        return 2
    build, folder = os.path.realpath(sys.argv[1]), sys.argv[2].rstrip("/") + "/"
    with open(os.path.join(build, "compile_commands.json")) as f:
        entries = [e for e in json.load(f) if e.get("output", "").startswith(folder)]
    if not entries:
        print("check-alone: no file is compiled into %s" % folder)
        return 2
    reached = 0
    for e in entries:
        rc, headers, own, errors = included(e)
        if rc != 0:
            if "No such file or directory" not in errors:
                print("check-alone: %s does not compile:\n%s" % (e["file"], errors))
                return 2
            missing = [line for line in errors.splitlines() if "No such file or directory" in line]
            print("%s: includes what is out of its sight: %s" % (e["file"], missing[0].strip()))
            reached += 1
            continue
        task = [h for h in own if h.replace(os.sep, "/").endswith(MACHINERY)]
        gtkmm = [h for h in headers if "/gtkmm" in h]
        for h in task + gtkmm:
            print("%s: includes %s" % (e["file"], os.path.normpath(os.path.join(e["directory"], h))))
        with open(os.path.join(e["directory"], e["file"]), errors="replace") as f:
            coroutine = COROUTINE.search(f.read())
        if coroutine:
            print("%s: writes a coroutine (%s)" % (e["file"], coroutine.group(0)))
        reached += bool(task or gtkmm or coroutine)
    print("check-alone: %d of %d files in %s include the task machinery, write a coroutine or reach gtkmm"
          % (reached, len(entries), folder))
    return 1 if reached else 0


if __name__ == "__main__":
    sys.exit(main())
