#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# The road of a look through a config archive with the real program, inside
# a headless GNOME Shell (in-shell-session.sh --user-themes) with a fresh
# home:  e2e_config_road.sh TORVIA_EXE A11Y_PY
# The user has Arc-Dark in ~/.themes and a wallpaper with a blank in its
# name. Driven through the program's controls (pressed with the pointer at
# their centres, read through accessibility):
#   Config tab: "Run Backup" writes ~/Backups/config.zip and stamps the time;
#   "Apply Config" opens the desktop's file dialog, which is cancelled
#   (the tab stays as it was);
# then from cold starts with the lock files:
#   createconfig.lock: the program writes the archive into the named folder
#     and closes by itself;
#   the look is lost (theme folder and wallpaper deleted, another theme and
#     wallpaper set);
#   loadconfig.lock: the program applies that archive, which brings the look
#     back, deletes the archive and closes by itself.
# Each step is read back from the files and the desktop's settings.
set -uo pipefail
exe="$(readlink -f "$1")"
a11y_py="$(readlink -f "$2")"
DUMP_LINES=200
source "$(dirname "${BASH_SOURCE[0]}")/../../app/e2e_common.sh"

# The archive $1 has the entry $2 (grep reads the whole listing: with
# pipefail, an early exit of grep -q would fail the pipe).
holds() { unzip -Z1 "$1" | grep -xF "$2" >/dev/null; }
file_uri() { /usr/bin/python3 -c 'import pathlib,sys; print(pathlib.Path(sys.argv[1]).as_uri())' "$1"; }

data="$HOME/.RuoData/Torvia/data.json"
locks="$HOME/ruo/apps/Torvia"
walls="$HOME/Pictures/My Walls"
wall="$walls/light one.png"
mkdir -p "$HOME/.themes" "$walls" "$HOME/Backups" "$locks"
cp -r /usr/share/themes/Arc-Dark "$HOME/.themes/" || fail "copy Arc-Dark"
convert -size 64x40 xc:'#336699' "$wall" || fail "make the wallpaper"
settings_file "{\"DONE\":\"TRUE\",\"backUPLoc\":\"$HOME/Backups\"}"

the_look() {
    gsettings set org.gnome.desktop.interface gtk-theme 'Arc-Dark' &&
        gsettings set org.gnome.desktop.background picture-uri "'$(file_uri "$wall")'" &&
        gsettings set org.gnome.desktop.background picture-uri-dark "'$(file_uri "$wall")'"
}
# Another desktop: the theme folder and the wallpaper gone, Adwaita set.
lose_the_look() {
    rm -rf "$HOME/.themes/Arc-Dark" "$walls"
    gsettings set org.gnome.desktop.interface gtk-theme 'Adwaita'
    gsettings set org.gnome.desktop.background picture-uri "'file:///usr/share/backgrounds/gnome/blobs-d.svg'"
}
look_is_back() {
    [ -f "$HOME/.themes/Arc-Dark/index.theme" ] && [ -f "$wall" ] &&
        gsetting_is org.gnome.desktop.interface gtk-theme "'Arc-Dark'" &&
        gsetting_is org.gnome.desktop.background picture-uri "'$(file_uri "$wall")'"
}
start() { start_program "$exe"; }
# Presses "Apply Config" until its file dialog shows: the main window
# refreshes the tab once more when the backup has ended, and a press that
# reaches the page it replaces is lost with it.
open_file_dialog() {
    local attempt
    for attempt in 1 2 3 4 5; do
        a11y --timeout 10 click "Apply Config" "push button" || return 1
        if a11y --timeout 15 --window "Choose a file" --contains wait-for "Open" "push button"; then
            echo "the file dialog opened at press $attempt"
            return 0
        fi
    done
    return 1
}
running() { kill -0 "$app" 2>/dev/null; }
# The program ends by itself within $1 tenths of a second.
ends_by_itself() {
    poll "$1" eval '! running' || return 1
    wait "$app"
    app=""
}

the_look || fail "set the look"

# The Config tab's foreground backup.
start
a11y --timeout 25 click "Config" "page tab" || fail "click the Config tab"
a11y --timeout 10 wait-for "Run Backup" "push button" || fail "the Config tab does not offer Run Backup"
snap e2e.config-tab.png
a11y --timeout 5 click "Run Backup" "push button" || fail "press Run Backup"
# The press lands on whatever lies at the visible button's centre: a
# control laid over it (the file dialog of "Apply Config") is a fault.
if a11y --timeout 5 --window "Choose a file" --contains wait-for "Cancel" "push button" 2>/dev/null; then
    snap e2e.config-run-backup-covered.png
    fail "a pointer press at the centre of Run Backup opened the file dialog: a control lies over it"
fi
poll 1200 json_is "$data" '"lastBackUp" in d' || fail "no lastBackUp after the backup: $(cat "$data")"
poll 100 test -s "$HOME/Backups/config.zip" || fail "no ~/Backups/config.zip"
holds "$HOME/Backups/config.zip" bckup/.themes/Arc-Dark/index.theme || fail "the archive lacks Arc-Dark"
a11y --timeout 20 wait-for "Apply Config" "push button" || fail "the buttons did not come back after the backup"

# "Apply Config" opens the desktop's file dialog; cancelled, nothing is
# applied and the tab stays.
open_file_dialog || fail "the file dialog did not open"
snap e2e.config-file-dialog.png
a11y --timeout 5 --window "Choose a file" --contains click "Cancel" "push button" || fail "cancel the file dialog"
a11y --timeout 20 --window "Choose a file" --contains wait-gone "Cancel" "push button" || fail "the file dialog stayed"
a11y --timeout 5 wait-for "Run Backup" "push button" || fail "the Config tab is gone after the cancelled dialog"
a11y --timeout 2 wait-gone "Replace" "push button" || fail "a cancelled dialog opened the apply page"
kill -TERM "$app"
wait "$app"
app=""

# create-config from a cold start: the archive in the named folder, then the
# program closes.
printf '%s\n' "$HOME/Exports" >"$locks/createconfig.lock"
start
ends_by_itself 1800 || fail "the program did not close after create-config"
[ ! -e "$locks/createconfig.lock" ] || fail "createconfig.lock stayed"
[ -s "$HOME/Exports/config.zip" ] || fail "create-config wrote no ~/Exports/config.zip"
holds "$HOME/Exports/config.zip" bckup/.themes/Arc-Dark/index.theme || fail "the created archive lacks Arc-Dark"
json_is "$data" "d.get('backUPLoc') == '$HOME/Exports'" || fail "backUPLoc is not the lock file's folder: $(cat "$data")"

# The look is lost; apply-config from a cold start brings it back, deletes
# the archive and closes.
lose_the_look
look_is_back && fail "the look was not lost"
printf '%s' "$HOME/Exports/config.zip" >"$locks/loadconfig.lock"
start
ends_by_itself 1800 || fail "the program did not close after apply-config"
[ ! -e "$locks/loadconfig.lock" ] || fail "loadconfig.lock stayed"
look_is_back || fail "the look did not come back: $(ls "$HOME/.themes"), $(gsettings get org.gnome.desktop.interface gtk-theme), $(gsettings get org.gnome.desktop.background picture-uri)"
[ ! -e "$HOME/Exports/config.zip" ] || fail "the applied archive was not deleted"
echo "e2e config road ok"
