#!/usr/bin/env bash
# Sets up a Debian 12 machine for Torvia and builds it.
#   setup.sh run    install what is missing, build, start the app
#   setup.sh test   install what is missing, build, run every test
#   setup.sh bench  install what is missing, build, run the benchmarks
set -euo pipefail

here="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
cd "$here"
build="${TORVIA_BUILD_DIR:-$here/build}"

as_root() { if [ "$(id -u)" -eq 0 ]; then "$@"; else sudo "$@"; fi; }

install_packages() {
    mapfile -t wanted < <(grep -v '^\s*#' tools/packages.txt | sed '/^\s*$/d')
    missing=()
    for p in "${wanted[@]}"; do
        dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
    done
    if [ "${#missing[@]}" -gt 0 ]; then
        echo "Installing: ${missing[*]}"
        as_root apt-get update -q
        DEBIAN_FRONTEND=noninteractive as_root apt-get install -y -q --no-install-recommends "${missing[@]}"
    fi
    if ! command -v npm >/dev/null 2>&1; then
        DEBIAN_FRONTEND=noninteractive as_root apt-get install -y -q --no-install-recommends npm
    fi
}

# The look tests run once more under a German locale (decimal commas).
ensure_test_locale() {
    if ! locale -a 2>/dev/null | grep -qix 'de_DE.utf8'; then
        as_root sed -i 's/^# *\(de_DE.UTF-8 UTF-8\)/\1/' /etc/locale.gen
        grep -qx 'de_DE.UTF-8 UTF-8' /etc/locale.gen || echo 'de_DE.UTF-8 UTF-8' | as_root tee -a /etc/locale.gen >/dev/null
        as_root locale-gen
    fi
    locale -a 2>/dev/null | grep -qix 'de_DE.utf8' || { echo "setup: cannot generate the de_DE.UTF-8 locale" >&2; exit 1; }
}

fetch_fonts() {
    bash tools/fetch-fonts.sh "$here/build-fonts"
}

build() {
    if [ ! -f "$build/build.ninja" ]; then
        meson setup "$build" "$@"
    elif [ "$#" -gt 0 ]; then
        # A folder set up earlier (perhaps without tests) gets what this
        # command needs.
        meson configure "$build" "$@"
    fi
    ninja -C "$build"
}

case "${1:-}" in
    run)
        install_packages; fetch_fonts; build
        exec bash tests/harness/run-app.sh "$build/torvia"
        ;;
    test)
        install_packages; ensure_test_locale; fetch_fonts; build -Dtests=true -Dbenchmarks=true
        # The async rules' check: a small second build with AddressSanitizer.
        if ! bash tools/check-async-forms.sh "$build-asan" > "$build/async-forms.log" 2>&1; then
            cat "$build/async-forms.log"
            echo "setup: the async-forms check failed under AddressSanitizer" >&2
            exit 1
        fi
        exec bash tests/harness/run-tests.sh "$build"
        ;;
    bench)
        install_packages; fetch_fonts; build -Dbenchmarks=true
        exec bash bench/run.sh "$build"
        ;;
    *)
        echo "usage: $0 run|test|bench" >&2
        exit 2
        ;;
esac
