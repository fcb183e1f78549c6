#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Runs every test of a built tree. Tests that need a desktop start their own
# private session bus, dconf and (where asked) GNOME Shell or Xvfb.
#   run-tests.sh BUILD [MESON TEST ARGS...]
# Ends with one line "N passed, N failed, N skipped" counting single test
# cases (each case of a GoogleTest binary counts; a binary that fails without
# a failing case, such as a crash or a timeout, counts as one failed case),
# and exits non-zero when anything failed. A run that executes no test at
# all fails, and so does one after which anything changed under
# /usr/share/themes, /usr/share/icons or the places of the real home the
# program writes to (tests/harness/write-guard.py).
# Screenshots: tests write PNGs into TORVIA_SCREENSHOT_DIR (set by the tests'
# meson environment to BUILD/screenshots), which is emptied before the run.
# When TORVIA_ARTIFACTS_DIR is set, the screenshots and meson's logs are
# copied there after the run.
# TORVIA_TEST_JOBS sets how many tests run at once (default: the number of
# processors).
set -uo pipefail
[ $# -ge 1 ] || { echo "usage: run-tests.sh BUILD [MESON TEST ARGS...]" >&2; exit 2; }
build="$(readlink -f "$1")"
shift
jobs="${TORVIA_TEST_JOBS:-$(nproc)}"
shots="$build/screenshots"

# GoogleTest results of an earlier run must not stand in for a binary that
# crashes this time: remove the XML files meson reads back.
meson introspect --tests "$build" | /usr/bin/python3 -c '
import json, os, sys
build = sys.argv[1]
for t in json.load(sys.stdin):
    if t.get("protocol") == "gtest":
        path = os.path.join(t.get("workdir") or build, t["name"] + ".xml")
        if os.path.exists(path):
            os.remove(path)
' "$build" || { echo "run-tests: cannot list the tests of $build" >&2; exit 2; }

rm -rf "$shots"
mkdir -p "$shots"

guard="$(dirname "${BASH_SOURCE[0]}")/write-guard.py"
/usr/bin/python3 "$guard" snapshot "$HOME" "$build/write-guard-before.json" \
    || { echo "run-tests: cannot take the write guard's listing" >&2; exit 2; }

meson test -C "$build" --print-errorlogs --num-processes "$jobs" "$@"
rc=$?

/usr/bin/python3 "$guard" snapshot "$HOME" "$build/write-guard-after.json" \
    && /usr/bin/python3 "$guard" compare "$build/write-guard-before.json" "$build/write-guard-after.json" \
        >"$build/write-guard.txt"
guard_rc=$?
cat "$build/write-guard.txt" 2>/dev/null

count="$(find "$shots" -type f -name '*.png' | wc -l)"
if [ "$count" -gt 0 ]; then
    echo "Screenshots: $shots ($count)"
fi
if [ -n "${TORVIA_ARTIFACTS_DIR:-}" ]; then
    mkdir -p "$TORVIA_ARTIFACTS_DIR"
    cp -r "$shots" "$TORVIA_ARTIFACTS_DIR/" 2>/dev/null
    cp -r "$build/meson-logs" "$TORVIA_ARTIFACTS_DIR/" 2>/dev/null
    echo "Artefacts: $TORVIA_ARTIFACTS_DIR"
fi

/usr/bin/python3 - "$build" "$rc" "$guard_rc" <<'EOF'
import json, os, subprocess, sys
import xml.etree.ElementTree as et

build, meson_rc, guard_rc = sys.argv[1], int(sys.argv[2]), int(sys.argv[3])
try:
    listing = subprocess.run(["meson", "introspect", "--tests", build],
                             capture_output=True, text=True, check=True).stdout
    tests = {t["name"]: t for t in json.loads(listing)}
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
sys.exit(1 if failed else 0)
EOF
