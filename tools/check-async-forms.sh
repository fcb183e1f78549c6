#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Builds the async-forms test with AddressSanitizer in a second build folder
# and runs it: the forms of awaiting that platform/Task.hpp forbids must be
# seen to fail there, the allowed form to pass.
#   check-async-forms.sh [BUILD-FOLDER]   (default: build-asan)
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${1:-$here/build-asan}"
if [ ! -f "$build/build.ninja" ]; then
    meson setup "$build" "$here" -Db_sanitize=address -Dbenchmarks=false >/dev/null
fi
ninja -C "$build" tests/platform/test-async-forms >/dev/null
ASAN_OPTIONS=detect_leaks=0 meson test -C "$build" --no-rebuild async-forms --print-errorlogs
