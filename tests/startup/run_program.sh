#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Starts the real program with a fresh home for each lock-file case and
# checks what it did: data.json created, the shell probe echoed, the lock
# files consumed, the right home page shown (screenshots kept); the
# unattended modes close the program by themselves, create-config having
# written its archive.
# The title bar's close button writes data.json before the program ends, a
# healthy start without remote settings prints no failure, and the start
# removes what interrupted writes left.
# Runs under in-xvfb.sh.   run_program.sh TORVIA_EXECUTABLE SCREENSHOT_DIR A11Y_PY
set -uo pipefail
exe="$1"
shots="$2"
a11y_py="$3"
mkdir -p "$shots"
base="$(mktemp -d /tmp/torvia-run-XXXXXX)"
pid=""
trap '[ -n "$pid" ] && kill "$pid" 2>/dev/null; rm -rf "$base"' EXIT
if ! command -v gnome-shell >/dev/null; then
    mkdir -p "$base/bin"
    printf '#!/bin/sh\necho "GNOME Shell 45.2"\n' >"$base/bin/gnome-shell"
    chmod +x "$base/bin/gnome-shell"
    export PATH="$base/bin:$PATH"
fi
# No GNOME Shell under Xvfb: the extension list is a stand-in (none).
mkdir -p "$base/bin"
printf '#!/bin/sh\nexit 0\n' >"$base/bin/gnome-extensions"
chmod +x "$base/bin/gnome-extensions"
export PATH="$base/bin:$PATH"
passed=0
failed=0
fail() { echo "not ok: $case: $*"; failed=$((failed + 1)); ok=0; }

# case name | loadconfig.lock ("-" none) | createconfig.lock ("-" none) | expected page | expected text
# | "closes" when the program must end by itself | an archive it must write
run_case() {
    case="$1" load="$2" create="$3" page="$4" text="$5" closes="${6:-}" writes="${7:-}"
    ok=1
    home="$base/$case"
    mkdir -p "$home/Documents" "$home/.config"
    printf 'XDG_DOCUMENTS_DIR="$HOME/Documents"\n' >"$home/.config/user-dirs.dirs"
    lockdir="$home/ruo/apps/Torvia"
    mkdir -p "$lockdir"
    [ "$load" = "-" ] || printf '%b' "$load" >"$lockdir/loadconfig.lock"
    [ "$create" = "-" ] || printf '%b' "${create//<home>/$home}" >"$lockdir/createconfig.lock"
    out="$base/$case.out"
    HOME="$home" XDG_CONFIG_HOME="$home/.config" XDG_DATA_HOME="$home/.local/share" \
        XDG_CACHE_HOME="$home/.cache" "$exe" >"$out" 2>&1 &
    pid=$!
    # Deadlines only end a hung program: each loop ends when its condition holds.
    for _ in $(seq 1 400); do grep -q '^Home page:' "$out" && break; sleep 0.05; done
    for _ in $(seq 1 400); do
        [ -f "$home/.RuoData/Torvia/data.json" ] && [ ! -e "$lockdir/loadconfig.lock" ] &&
            [ ! -e "$lockdir/createconfig.lock" ] && break
        sleep 0.05
    done
    want="Home page: $page | ${text//<home>/$home}"
    grep -qxF "$want" "$out" || fail "expected \"$want\", got: $(grep '^Home page' "$out")"
    grep -qx '\$ gnome-shell --version' "$out" || fail "shell probe not echoed"
    # The Shell's version is asked at start and read when a page needs it:
    # the first page does not wait for its answer, and a program that closes
    # by itself may close before it comes.
    for _ in $(seq 1 400); do
        grep -q '^GNOME Shell ' "$out" && break
        kill -0 "$pid" 2>/dev/null || break
        sleep 0.05
    done
    grep -q '^GNOME Shell ' "$out" || [ -n "$closes" ] || fail "shell answer not echoed"
    [ -f "$home/.RuoData/Torvia/data.json" ] || fail "data.json not created"
    [ ! -e "$lockdir/loadconfig.lock" ] || fail "loadconfig.lock left"
    [ ! -e "$lockdir/createconfig.lock" ] || fail "createconfig.lock left"
    import -window root "$shots/$case.png" || fail "no screenshot"
    if [ -n "$closes" ]; then
        # The deadline only ends a hung program; the loop ends when it exits.
        for _ in $(seq 1 1200); do kill -0 "$pid" 2>/dev/null || break; sleep 0.05; done
        kill -0 "$pid" 2>/dev/null && fail "the program did not close by itself"
    fi
    [ -z "$writes" ] || [ -s "${writes//<home>/$home}" ] || fail "no ${writes//<home>/$home}"
    kill "$pid" 2>/dev/null
    wait "$pid" 2>/dev/null
    pid=""
    if [ "$ok" = 1 ]; then passed=$((passed + 1)); echo "ok: $case -> $page"; else sed 's/^/    /' "$out"; fi
}

run_case none - - splash "Splash"
run_case empty-load "" - apply-config-page "applying <home>/KX/config.zip" closes
run_case only-breaks '\n\n' - splash "Splash"
run_case both '/tmp/c.zip' '<home>/backups' create-config "backing up into <home>/backups" closes \
    '<home>/backups/config.zip'
run_case empty-create '/tmp/a\nb.zip' "" apply-config-page "applying /tmp/ab.zip" closes
# The main window closed with the title bar's close button: what the window
# changed in memory at its start ("autoUpdateBackup" added, "GNOMEUI" set)
# reaches data.json.
close_case() {
    case=close-button
    ok=1
    home="$base/$case"
    mkdir -p "$home/Documents" "$home/.config" "$home/.RuoData/Torvia" "$home/ruo/apps/Torvia"
    printf 'XDG_DOCUMENTS_DIR="$HOME/Documents"\n' >"$home/.config/user-dirs.dirs"
    printf '#!/bin/sh\n' >"$home/ruo/apps/Torvia/torviadesk"
    chmod +x "$home/ruo/apps/Torvia/torviadesk"
    printf '{"DONE":"TRUE"}' >"$home/.RuoData/Torvia/data.json"
    # What writes that a kill interrupted left beside data.json and a
    # theme's stylesheet goes at the start; a write still under way (a
    # fresh file) and the user's own file of a like name stay.
    themes="$home/.themes/Mine/gtk-3.0"
    mkdir -p "$themes"
    printf 'a{}' >"$themes/gtk.css"
    # So does the file in which an earlier version handed the photo
    # service's API key to wget, left in the temporary folder by a kill.
    mkdir -p "$home/tmp"
    stale=("$home/.RuoData/Torvia/data.json.Ab12Cd" "$themes/gtk.css.q7Rk2Z" "$home/tmp/torvia-wget-Q3rT9x")
    kept=("$themes/gtk.css.Zx81Qp" "$themes/gtk.css.backup" "$home/tmp/torvia-wget-Zu4Kp1")
    for f in "${stale[@]}" "${kept[@]}"; do printf 'half written' >"$f"; done
    touch -d '5 minutes ago' "${stale[@]}" "$themes/gtk.css.backup"
    out="$base/$case.out"
    HOME="$home" XDG_CONFIG_HOME="$home/.config" XDG_DATA_HOME="$home/.local/share" \
        XDG_CACHE_HOME="$home/.cache" TMPDIR="$home/tmp" "$exe" >"$out" 2>&1 &
    pid=$!
    a11y() { G_DEBUG= /usr/bin/python3 "$a11y_py" --app torvia "$@"; }
    a11y --timeout 30 wait-for "Theme" "page tab" || fail "the main window did not open"
    for _ in $(seq 1 400); do
        [ ! -e "${stale[0]}" ] && [ ! -e "${stale[1]}" ] && [ ! -e "${stale[2]}" ] && break
        sleep 0.05
    done
    for f in "${stale[@]}"; do [ ! -e "$f" ] || fail "$f left after the start"; done
    for f in "${kept[@]}"; do [ -e "$f" ] || fail "$f removed"; done
    # (No window manager places the window under Xvfb, so the button is
    # pressed through its accessible action, not the pointer.)
    a11y --timeout 5 click --first-action "Close" "push button" || fail "no close button in the title bar"
    for _ in $(seq 1 400); do kill -0 "$pid" 2>/dev/null || break; sleep 0.05; done
    kill -0 "$pid" 2>/dev/null && fail "the close button did not close the program"
    # A healthy start without an SDK key: one line about the remote
    # settings, no parse of them and no failed update check.
    [ "$(grep -c '^Remote settings are off: this build has no SDK key\.$' "$out")" = 1 ] ||
        fail "the start does not say once that remote settings are off"
    grep -q 'not JSON\|update check failed' "$out" && fail "a healthy start reports failures"
    doc="$(cat "$home/.RuoData/Torvia/data.json")"
    case "$doc" in
    '{"DONE":"TRUE",'*'"autoUpdateBackup":false'*) ;;
    *) fail "data.json holds $doc" ;;
    esac
    case "$doc" in *'"GNOMEUI":false'*) ;; *) fail "data.json holds $doc" ;; esac
    kill "$pid" 2>/dev/null
    wait "$pid" 2>/dev/null
    pid=""
    if [ "$ok" = 1 ]; then passed=$((passed + 1)); echo "ok: $case"; else sed 's/^/    /' "$out"; fi
}
close_case
echo "$passed passed, $failed failed"
[ "$failed" = 0 ]
