#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# The static checks of src/: cppcheck with the suppressions of
# tools/cppcheck.supp. Any finding fails the run. A finding that is wrong is
# silenced on its line with the reason: `// cppcheck-suppress id ; why`.
#   check-static.sh BUILD-FOLDER
# TORVIA_BUILD_JOBS sets how many checkers run at once (default: the number
# of processors).
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
[ $# -eq 1 ] || { echo "usage: check-static.sh BUILD-FOLDER" >&2; exit 2; }
build="$(readlink -f "$1")"
jobs="${TORVIA_BUILD_JOBS:-$(nproc)}"
cd "$here"
rc=0

# cppcheck reads the sources alone (no system headers): quick, and what it
# checks is our code.
if ! cppcheck -q -j "$jobs" --std=c++20 --language=c++ \
        --enable=warning,performance,portability,style --inline-suppr \
        --suppressions-list="$here/tools/cppcheck.supp" --error-exitcode=1 \
        --template='{file}:{line}: {severity} [{id}] {message}' \
        -I src -I "$build" src; then
    echo "check-static: cppcheck found the faults above" >&2
    rc=1
fi
exit "$rc"
