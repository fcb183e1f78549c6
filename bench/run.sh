#!/usr/bin/env bash
# Runs the full benchmarks of a build folder.   run.sh BUILD
set -euo pipefail
build="${1:?usage: run.sh BUILD}"
"$build/bench/bench-css-colours"
"$build/bench/bench-inventory"
