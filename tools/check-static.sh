#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# The static checks: the house format (.clang-format) of every C++ file in
# src, tests and bench, then, over src/, clang-tidy with the checks of .clang-tidy over the
# compile commands of a build folder (tools/clang-tidy-groups.py), and
# cppcheck with the suppressions of tools/cppcheck.supp. Any finding fails
# the run. A finding that is wrong is silenced on its line with the reason:
# `// NOLINT(check): why` or `// cppcheck-suppress id ; why`.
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

# A file off the house format is named; `clang-format -i FILE` mends it.
mapfile -t sources < <(git ls-files 'src/*.cpp' 'src/*.hpp' 'tests/*.cpp' 'tests/*.hpp' 'bench/*.cpp' 'bench/*.hpp')
if ! printf '%s\0' "${sources[@]}" | xargs -0 -P "$jobs" -n 40 clang-format --dry-run -Werror 2>"$build/format-findings.txt"; then
    grep -E '^[^ ].*: error:' "$build/format-findings.txt" | cut -d: -f1 | sort -u | sed 's/^/check-static: not in the house format: /' >&2
    rc=1
fi

[ -f "$build/compile_commands.json" ] || { echo "check-static: no compile_commands.json in $build" >&2; exit 2; }
if ! /usr/bin/python3 tools/clang-tidy-groups.py "$build" "$jobs"; then
    echo "check-static: clang-tidy found the faults above" >&2
    rc=1
fi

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
