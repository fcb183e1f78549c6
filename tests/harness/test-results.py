#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""The GoogleTest results of a run of tests/harness/run-tests.sh.

   test-results.py forget BUILD
   test-results.py count BUILD MESON-STATUS GUARD-STATUS

forget removes the XML files meson reads back from the GoogleTest programs
and meson's log of the last run, so that results of an earlier run do not
stand in for a binary that crashes this time, nor for a run that matched no
test. count reads the run's log and those files and prints one line
"N passed, N failed, N skipped" counting single test cases (each case of a
GoogleTest binary counts; a binary that fails without a failing case, such
as a crash or a timeout, counts as one failed case), after a "Failed: ..."
line for each failure; it exits non-zero when anything failed, when no test
ran, when meson failed (MESON-STATUS) or when the write guard found a write
outside the temporary homes (GUARD-STATUS).
"""
import json
import os
import subprocess
import sys
import xml.etree.ElementTree as et


def listing(build):
    out = subprocess.run(["meson", "introspect", "--tests", build],
                         capture_output=True, text=True, check=True).stdout
    return json.loads(out)


def forget(build):
    log = os.path.join(build, "meson-logs", "testlog.json")
    if os.path.exists(log):
        os.remove(log)
    for t in listing(build):
        if t.get("protocol") == "gtest":
            path = os.path.join(t.get("workdir") or build, t["name"] + ".xml")
            if os.path.exists(path):
                os.remove(path)
    return 0


def count(build, meson_rc, guard_rc):
    try:
        tests = {t["name"]: t for t in listing(build)}
    except Exception:
        tests = {}

    passed = failed = skipped = 0
    failures = []
    bad = {"FAIL", "TIMEOUT", "ERROR", "UNEXPECTEDPASS", "INTERRUPT"}
    log = os.path.join(build, "meson-logs", "testlog.json")
    runs = []
    if os.path.exists(log):
        with open(log) as f:
            runs = [json.loads(line) for line in f if line.strip()]

    for run in runs:
        # meson logs "project:suite / name"; its listing has the bare name.
        name, result = run["name"], run["result"]
        info = tests.get(name.split(" / ", 1)[-1], {})
        xml = None
        if info.get("protocol") == "gtest":
            path = os.path.join(info.get("workdir") or build, info["name"] + ".xml")
            try:
                xml = et.parse(path)
            except (OSError, et.ParseError):
                xml = None
        case_failures = 0
        if xml is not None:
            for suite in xml.getroot().iter("testsuite"):
                for case in suite.iter("testcase"):
                    label = "%s: %s.%s" % (name, case.get("classname", suite.get("name")), case.get("name"))
                    if case.find("failure") is not None or case.find("error") is not None:
                        failed += 1
                        case_failures += 1
                        failures.append(label)
                    elif (case.find("skipped") is not None or case.get("result") == "skipped"
                          or case.get("status") == "notrun"):
                        skipped += 1
                    else:
                        passed += 1
            if result in bad and case_failures == 0:
                failed += 1
                failures.append("%s (%s, exit status %s)" % (name, result.lower(), run.get("returncode")))
            continue
        if result in bad:
            failed += 1
            failures.append("%s (%s, exit status %s)" % (name, result.lower(), run.get("returncode")))
        elif result == "SKIP":
            skipped += 1
        else:
            passed += 1

    if meson_rc != 0 and failed == 0:
        # meson itself failed (a build error, say) without a failing test.
        failed += 1
        failures.append("meson test (exit status %d)" % meson_rc)
    if passed + failed + skipped == 0:
        # A build folder configured without tests, or a selection that matched
        # nothing: nothing was shown to work.
        failed += 1
        failures.append("no test ran")
    if guard_rc != 0:
        failed += 1
        failures.append("the run wrote outside its temporary homes (write guard, listed above)")
    for label in failures:
        print("Failed: " + label)
    print("%d passed, %d failed, %d skipped" % (passed, failed, skipped))
    return 1 if failed else 0


def main():
    args = sys.argv[1:]
    if len(args) == 2 and args[0] == "forget":
        return forget(args[1])
    if len(args) == 4 and args[0] == "count":
        return count(args[1], int(args[2]), int(args[3]))
    print(__doc__.strip(), file=sys.stderr)
    return 2


if __name__ == "__main__":
    sys.exit(main())
