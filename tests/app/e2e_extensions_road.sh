#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# The road of the Shell extensions through the real program, inside a
# headless GNOME Shell with the packaged extensions (in-shell-session.sh),
# the extensions website on a loopback server:
#   e2e_extensions_road.sh TORVIA_E2E_EXE WEB_SERVICES_EXE A11Y_PY
# Driven through the program's accessible controls, as a user would: the
# Extensions tab lists Dash to Dock; its switch enables and disables it (read
# back from gnome-extensions); the store button opens the extension store,
# whose Dash to Dock card opens the details page (installed: Uninstall).
set -uo pipefail
exe="$(readlink -f "$1")"
services_exe="$(readlink -f "$2")"
a11y_py="$(readlink -f "$3")"
DUMP_LINES=120
source "$(dirname "${BASH_SOURCE[0]}")/e2e_common.sh"

dock=dash-to-dock@micxgx.gmail.com
state_of() { gnome-extensions info "$dock" | sed -n 's/^  State: //p'; }
state_is() { [ "$(state_of)" = "$1" ]; }

[ -d "/usr/share/gnome-shell/extensions/$dock" ] || fail "Dash to Dock is not installed"
[ ! -e "$HOME/ruo/apps/Torvia/torviadesk" ] || fail "the home is not fresh"
state_is INITIALIZED || fail "Dash to Dock is $(state_of) before the road"

start_web_services "$services_exe"
settings_file
start_web_program

a11y --timeout 25 wait-for "Extensions" "page tab" || fail "the main window did not open"
a11y --timeout 5 click "Extensions" "page tab" || fail "open the Extensions tab"
a11y --timeout 20 wait-for "Dash to Dock" "push button" || fail "the tab does not list Dash to Dock"
grep -qxF '$ gnome-extensions list --details' "$log" || fail "the tab did not ask gnome-extensions"
bash "$shot_tool" "$shots/e2e.extensions-tab.png" >/dev/null || fail "no Shell screenshot of the tab"

a11y --timeout 10 click "Switch Dash to Dock" "check box" || fail "the switch of Dash to Dock"
poll 100 state_is ENABLED || fail "Dash to Dock is $(state_of) after switching it on"
a11y --timeout 10 click "Switch Dash to Dock" "check box" || fail "the switch of Dash to Dock, again"
poll 100 state_is DISABLED || fail "Dash to Dock is $(state_of) after switching it off"

a11y --timeout 10 click "Store" "push button" || fail "the store button"
a11y --timeout 20 wait-for "Search extensions" || fail "the extension store did not open"
a11y --timeout 20 wait-for "Dash to Dock" "push button" || fail "the store shows no Dash to Dock card"
a11y --timeout 5 wait-for "User Themes" "push button" || fail "the store shows no User Themes card"
bash "$shot_tool" "$shots/e2e.extension-store.png" >/dev/null || fail "no Shell screenshot of the store"
a11y --timeout 10 click "Dash to Dock" "push button" || fail "open Dash to Dock's details"
a11y --timeout 20 wait-for "Uninstall" "push button" || fail "the details page does not offer Uninstall"
a11y --timeout 5 wait-for "Preferences" "push button" || fail "the details page has no preferences button"
bash "$shot_tool" "$shots/e2e.extension-details.png" >/dev/null || fail "no Shell screenshot of the details"
echo "extensions road: ok"
