#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# The main road through the real program, inside a headless GNOME Shell
# (in-shell-session.sh --user-themes) with a fresh home:
#   e2e_main_road.sh TORVIA_EXE A11Y_PY
# The desktop's GTK theme is Arc-Dark. The program is not installed in the
# home, so the dependency-check page shows; every tool it tests is present
# and User Themes is enabled, so it closes itself and the main window opens.
# The test accepts the terms dialogs ("Accept", "Okay"), checks that "DONE"
# reached ~/.RuoData/Torvia/data.json, checks on a Shell screenshot that the
# window is drawn in Arc-Dark's palette, then opens the Icons tab and waits
# for the tile of the icon theme in ~/.icons.
set -uo pipefail
exe="$(readlink -f "$1")"
a11y_py="$(readlink -f "$2")"
DUMP_LINES=80
source "$(dirname "${BASH_SOURCE[0]}")/e2e_common.sh"

# Arc-Dark's "bg", as the palette reader gives it for that theme.
arc_dark_bg="383C4A"


[ -d /usr/share/themes/Arc-Dark/gtk-3.0 ] || fail "Arc-Dark is not installed"
[ ! -e "$HOME/ruo/apps/Torvia/torviadesk" ] || fail "the home is not fresh"
# The system's theme folders are read-only to the program, as they are for
# any user: the session's private mount namespace makes them so, and the
# program (run as root here) cannot leave files in them. Where that mount is
# not allowed, the theme is read from a copy in the home instead.
if ! system_themes_read_only \
    || touch /usr/share/themes/.torvia-e2e-probe 2>/dev/null; then
    rm -f /usr/share/themes/.torvia-e2e-probe
    mkdir -p "$HOME/.themes"
    cp -r /usr/share/themes/Arc-Dark "$HOME/.themes/Arc-Dark" || fail "copy Arc-Dark"
fi
gsettings set org.gnome.desktop.interface gtk-theme 'Arc-Dark' || fail "gsettings set gtk-theme"
mkdir -p "$HOME/.icons"
ln -s /usr/share/icons/Papirus "$HOME/.icons/Papirus"

# The program runs the install.sh beside its own executable (an unpacked
# release), never one in the folder it was started from (a downloaded theme
# repository, say).
release="$HOME/release"
mkdir -p "$release"
cp "$exe" "$release/torvia"
printf '#!/bin/sh\npwd > "$HOME/release-installer-ran"\n' >"$release/install.sh"
chmod 0755 "$release/install.sh"
work="$HOME/work"
mkdir -p "$work"
printf '#!/bin/sh\ntouch "$HOME/working-folder-script-ran"\n' >"$work/install.sh"
chmod 0755 "$work/install.sh"
start_program "$release/torvia"

# The dependency-check page shows and closes itself once its tests pass
# (it may be gone before anyone looks); then the main window shows its tabs.
a11y --timeout 25 wait-for "Theme" "page tab" || fail "the main window did not open"
for check in 'git --version' 'curl --version' 'wget --version' 'zenity --version' 'gnome-extensions list'; do
    grep -qxF "\$ $check" "$log" || fail "the dependency-check page did not run $check"
done
for tab in Icons Config Extensions Settings About; do
    a11y --timeout 2 wait-for "$tab" "page tab" || fail "no tab $tab"
done

a11y --timeout 10 click "Accept" "push button" || fail "the first terms dialog"
a11y --timeout 10 click "Okay" "push button" || fail "the second terms dialog"
data="$HOME/.RuoData/Torvia/data.json"
poll 50 json_is "$data" 'd.get("DONE") == "TRUE"' || fail "\"DONE\" did not reach $data: $(cat "$data" 2>/dev/null)"
a11y --timeout 5 wait-gone "Okay" "push button" || fail "the second terms dialog stayed"

# The window, Arc-Dark's colours: the Shell shows the window across its
# 1280 by 800 screen below the top bar; the Theme tab's page is empty below
# its title, so most of these points are the page background.
sleep 1
snap e2e.main-road-theme-tab.png
hits=0
for at in "640 400" "900 300" "500 600" "1000 550"; do
    # shellcheck disable=SC2086
    got="$(pixel $at)"
    [ "${got^^}" = "$arc_dark_bg" ] && hits=$((hits + 1))
    echo "pixel at $at: #$got"
done
[ "$hits" -ge 3 ] || fail "the window is not drawn in Arc-Dark's bg #$arc_dark_bg (see $shot)"

a11y --timeout 5 click "Icons" "page tab" || fail "click the Icons tab"
a11y --timeout 15 wait-for "Papirus" "push button" || fail "no tile for Papirus"
sleep 1
bash "$shot_tool" "$shots/e2e.main-road-icons-tab.png" >/dev/null || fail "no Shell screenshot of the Icons tab"
kill -0 "$app" 2>/dev/null || fail "the program exited"
[ "$(cat "$HOME/release-installer-ran" 2>/dev/null)" = "$release" ] \
    || fail "the release's install.sh did not run from its own folder"
[ ! -e "$HOME/working-folder-script-ran" ] || fail "the working folder's install.sh ran"
echo "e2e main road ok"
