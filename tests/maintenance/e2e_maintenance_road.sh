#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# The maintenance road through the real program, inside a headless GNOME
# Shell (in-shell-session.sh --user-themes) with a fresh home:
#   e2e_maintenance_road.sh TORVIA_E2E_EXE A11Y_PY RELEASE_SERVER_PY
# A loopback server announces release 9.9.9 in the remote settings and
# serves its archive. Driven through the program's accessible controls:
#   the splash shows the new-version page; " Skip Release " records the skip
#     and opens the main window;
#   a custom script is added on the scripts page (Settings tab, "Custom Bash
#     Scripts", New Script form) and runs from its own folder after a global
#     theme is applied on the Theme tab;
#   the About tab offers "Update";
#   "Update Available" opens the new-version page again; " Download "
#     downloads, checks and installs the release and starts the installed
#     program (a stand-in that leaves a marker), and this one closes.
set -uo pipefail
exe="$(readlink -f "$1")"
a11y_py="$(readlink -f "$2")"
server_py="$(readlink -f "$3")"
DUMP_LINES=160
source "$(dirname "${BASH_SOURCE[0]}")/../app/e2e_common.sh"

sdk_key="configcat-sdk-1/TestTestTestTestTest01/TestTestTestTestTest02"
install="$HOME/ruo/apps/Torvia"
data="$HOME/.RuoData/Torvia/data.json"

# The installed program (so the splash needs no dependency page) with a
# hidden file of the user's, and the release that replaces it.
mkdir -p "$install" "$HOME/.themes"
printf '#!/bin/sh\necho old > "$HOME/restarted"\n' >"$install/torviadesk"
chmod +x "$install/torviadesk"
echo "keep" >"$install/.user-state"
echo "old" >"$install/old-file"
release="$(mktemp -d)"
mkdir -p "$release/Torvia-9.9.9/bundle/lib"
printf '#!/bin/sh\necho "new $PWD" > "$HOME/restarted"\n' >"$release/Torvia-9.9.9/bundle/torviadesk"
chmod +x "$release/Torvia-9.9.9/bundle/torviadesk"
echo "#!/bin/sh" >"$release/Torvia-9.9.9/bundle/install.sh"
echo "new" >"$release/Torvia-9.9.9/bundle/lib/readme.txt"
(cd "$release" && zip -q -r release.zip Torvia-9.9.9) || fail "zip the release"
cp -r /usr/share/themes/Arc-Dark "$HOME/.themes/" || fail "copy Arc-Dark"
# The user's script, in a folder whose name needs quoting.
scripts="$HOME/my scripts"
mkdir -p "$scripts"
printf '#!/bin/sh\npwd > "$HOME/script-ran"\n' >"$scripts/after theme.sh"
settings_file
gsettings set org.gnome.desktop.interface gtk-theme 'Adwaita' || fail "gsettings set gtk-theme"

port_file="$release/port"
/usr/bin/python3 "$server_py" "$release/release.zip" "$port_file" "$sdk_key" >"$release/requests" 2>&1 &
stop_at_exit+=("$!")
remove_at_exit+=("$release")
poll 50 test -s "$port_file" || fail "the release server did not start"
base="http://127.0.0.1:$(cat "$port_file")"

start_program "$exe" "$base" "$sdk_key" "$base"

# The splash offers the new release.
a11y --timeout 25 wait-for "A new version is here!" || fail "the splash did not show the new-version page (server: $(cat "$release/requests"))"
a11y --timeout 5 wait-for "Skip Release" "push button" || fail "no Skip Release button"
sleep 7.5  # the page's parts have all come in
snap e2e.maintenance-new-version.png
a11y --timeout 5 click "Skip Release" "push button" || fail "press Skip Release"
a11y --timeout 15 wait-for "Theme" "page tab" || fail "the main window did not open after the skip"
poll 50 json_is "$data" 'd.get("lastVersSkipped") == {"999": 1}' || fail "the skip is not stored: $(cat "$data")"

# The scripts page, from the Settings tab: a new script through the form.
a11y --timeout 5 click "Settings" "page tab" || fail "click the Settings tab"
a11y --timeout 10 click "Custom Bash Scripts" || fail "open the custom scripts page"
a11y --timeout 10 click "New Script" "push button" || fail "press the scripts page's add button"
a11y --timeout 10 set-text "Path to script" "$scripts/after theme.sh" || fail "type the script's path"
a11y --timeout 5 click "Add Script" "push button" || fail "press Add Script"
a11y --timeout 10 wait-for "Run after theme.sh" || fail "the scripts page does not list the new script"
poll 50 json_is "$data" "d.get('CUSTOMSCRIPTS') == [{'name': 'after theme.sh', 'location': '$scripts/after theme.sh', 'run': True}]" \
    || fail "the script is not stored: $(cat "$data")"
snap e2e.maintenance-scripts.png
a11y --timeout 5 click "Back" "push button" || fail "leave the scripts page"

# A global theme: the script runs from its own folder.
a11y --timeout 5 click "Theme" "page tab" || fail "click the Theme tab"
a11y --timeout 10 click "Choose Global Theme" "push button" || fail "open the Global Theme selector"
a11y --timeout 5 click "Arc-Dark" "push button" || fail "choose Arc-Dark"
a11y --timeout 5 click "Apply theme" "push button" || fail "press the apply button"
poll 100 test -s "$HOME/script-ran" || fail "the custom script did not run after the theme change"
[ "$(cat "$HOME/script-ran")" = "$scripts" ] || fail "the script ran in $(cat "$HOME/script-ran")"

# The About tab offers the update.
a11y --timeout 5 click "About" "page tab" || fail "click the About tab"
a11y --timeout 10 wait-for "Update" "push button" || fail "the About page does not offer Update"
snap e2e.maintenance-about.png

# "Update Available" (shown from the last check's outcome, the About page's,
# once the window redraws): the new-version page again, and the download.
a11y --timeout 5 click "Theme" "page tab" || fail "click the Theme tab"
a11y --timeout 10 click "Update Available" "push button" || fail "press Update Available"
a11y --timeout 10 click "Download" "push button" || fail "press Download"
poll 200 test -s "$HOME/restarted" || fail "the installed program was not started again"
[ "$(cat "$HOME/restarted")" = "new $work" ] || fail "the restarted program says: $(cat "$HOME/restarted")"
for _ in $(seq $((100 * wait_scale))); do kill -0 "$app" 2>/dev/null || break; sleep 0.1; done
kill -0 "$app" 2>/dev/null && fail "the program did not close after the update"
app=""
[ "$(cat "$install/.user-state")" = "keep" ] || fail "the update lost a hidden file"
[ "$(cat "$install/lib/readme.txt")" = "new" ] || fail "the update did not install the bundle"
[ ! -e "$install/old-file" ] || fail "the old program's files stayed"
[ ! -e "$install/install.sh" ] || fail "install.sh stayed in the install folder"
[ ! -e "$HOME/torvia.zip" ] && [ ! -e "$HOME/torviaUpdate" ] || fail "the download or unpacking folder stayed"
grep -q "^/torvia-9.9.9.zip$" "$release/requests" || fail "the archive was not downloaded from the release server"
echo "e2e maintenance road ok"
