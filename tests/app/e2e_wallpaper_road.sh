#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# The road of an online wallpaper through the real program, inside a
# headless GNOME Shell (in-shell-session.sh) with the Secret Service, Pexels
# on a loopback server:
#   e2e_wallpaper_road.sh TORVIA_E2E_EXE WEB_SERVICES_EXE A11Y_PY WITH_KEYRING
# Driven through the accessible controls, as a user would: the Theme tab's
# "Online Wallpapers" opens the search, which asks for an API key; the key
# dialog stores it in the keyring; a search shows the photos; a photo's page
# sets it as the wallpaper (read back from gsettings and dconf, notified);
# back on the Theme tab the album shows the new picture.
set -uo pipefail
exe="$(readlink -f "$1")"
services_exe="$(readlink -f "$2")"
a11y_py="$(readlink -f "$3")"
with_keyring="$(readlink -f "$4")"
DUMP_LINES=600
source "$(dirname "${BASH_SOURCE[0]}")/e2e_common.sh"

[ ! -e "$HOME/ruo/apps/Torvia/torviadesk" ] || fail "the home is not fresh"
bash "$with_keyring" true || fail "the keyring did not start"

start_web_services "$services_exe"
mkdir -p "$HOME/Pictures/Album"
settings_file
convert -size 64x64 'xc:#aa3355' "$HOME/Pictures/Album/a.png" || fail "convert a.png"
gsettings set org.gnome.desktop.background picture-uri "'file://$HOME/Pictures/Album/a.png'" || fail "gsettings set"
start_web_program

a11y --timeout 25 wait-for "Theme" "page tab" || fail "the main window did not open"
a11y --timeout 20 wait-for "a.png" "push button" || fail "the Theme tab's album does not show a.png"
press_until "Online Wallpapers" "push button" a11y --timeout 5 wait-for "Search wallpapers" \
    || fail "the Online Wallpapers icon did not open the wallpaper search"

# Without a key the page says how to add one.
a11y --timeout 5 set-text "Search wallpapers" "sea view" || fail "type the search"
a11y --timeout 5 click "Search" "push button" || fail "submit the search"
a11y --timeout 10 wait-for "Add API key" "push button" || fail "no hint to add a key"

a11y --timeout 5 click "Pexels API key" "push button" || fail "the key button"
a11y --timeout 10 set-text "API key" "$pexels_key" || fail "type the key"
a11y --timeout 5 click "Save" "push button" || fail "save the key"
photo="sea view at dusk, number 2"
a11y --timeout 10 wait-gone "Save" "push button" || fail "the key dialog stayed open"
# A dialog window that closes while the driver walks the program's controls
# can leave that driver process with a stale view of the program: each try
# is a fresh driver.
shown_photo() { a11y --timeout 3 wait-for "$photo" "push button" 2>/dev/null; }
poll 10 shown_photo || fail "the search shows no photos after the key was saved"
grep -qF "$pexels_key" "$log" && fail "the key is in the program's output"
[ -f "$HOME/.RuoData/cache/searches/wallpapers/sea%20view1.json" ] || fail "no cached answer sea%20view1.json"
if grep -rlF "$pexels_key" "$HOME" --exclude-dir=keyrings 2>/dev/null | grep -q .; then
    fail "the key is in a file: $(grep -rlF "$pexels_key" "$HOME" --exclude-dir=keyrings | head -3)"
fi
bash "$shot_tool" "$shots/e2e.online-wallpapers.png" >/dev/null || fail "no Shell screenshot of the search"

a11y --timeout 5 click "$photo" "push button" || fail "open the photo"
a11y --timeout 10 click "Apply Wallpaper" "push button" || fail "Apply Wallpaper"
# The picture is whole once it has its own name (it arrives as "<name>.part").
downloaded() { ls "$HOME/PexelWallpapers" 2>/dev/null | grep -v '\.part$' | head -n 1; }
has_download() { [ -n "$(downloaded)" ]; }
poll 100 has_download || fail "nothing was downloaded into ~/PexelWallpapers"
picture="$(downloaded)"
uri="'file://$HOME/PexelWallpapers/$picture'"
poll 100 bash -c '[ "$(gsettings get org.gnome.desktop.background picture-uri)" = "$1" ]' _ "$uri" \
    || fail "picture-uri is $(gsettings get org.gnome.desktop.background picture-uri), not $uri"
poll 100 bash -c '[ "$(dconf read /org/gnome/desktop/background/picture-uri-dark)" = "$1" ]' _ "$uri" \
    || fail "picture-uri-dark is $(dconf read /org/gnome/desktop/background/picture-uri-dark)"
a11y --timeout 10 wait-for "Apply Wallpaper" "push button" || fail "the Apply button did not come back"
poll 50 grep -q '^\$ notify-send .*Wallpaper set successfully!' "$log" || fail "no notification that the wallpaper was set"
bash "$shot_tool" "$shots/e2e.photo-page.png" >/dev/null || fail "no Shell screenshot of the photo page"

# Back to the Theme tab, which shows the new wallpaper's folder. A button
# activated through the accessibility bus is clicked a moment later (GTK
# shows it pressed first) and ignores a second activation meanwhile: each
# Back waits for the page it leads to.
a11y --timeout 5 click "Back" "push button" || fail "back to the search"
a11y --timeout 20 wait-for "Search wallpapers" || fail "the search did not show again"
a11y --timeout 20 wait-gone "Apply Wallpaper" "push button" || fail "the photo page stayed"
a11y --timeout 5 click "Back" "push button" || fail "back to the Theme tab"
a11y --timeout 20 wait-gone "Search wallpapers" || fail "the search stayed"
a11y --timeout 30 wait-for "$picture" "push button" || fail "the Theme tab's album does not show $picture"
bash "$shot_tool" "$shots/e2e.theme-tab-after-wallpaper.png" >/dev/null || fail "no Shell screenshot"
echo "wallpaper road: ok"
