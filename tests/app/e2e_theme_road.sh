#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# The road of a theme through the real program, inside a headless GNOME
# Shell (in-shell-session.sh --user-themes) with a fresh home:
#   e2e_theme_road.sh TORVIA_EXE A11Y_PY
# The desktop starts on Adwaita; the user has Arc-Dark and Materia-light in
# ~/.themes, Papirus in ~/.icons, a premium pack in ~/KX/UID6 and an album of
# two pictures in ~/Pictures/Album (the current wallpaper is one of them).
# Driven through the program's accessible controls, as a user would:
#   Theme tab: the "Global Theme" selector previews Materia-light (the app
#     recolours, the desktop does not), "Toggle Dark Mode" switches the app
#     to the theme's light stylesheet, the apply button puts the theme on
#     GTK 3, GTK 4 and the Shell; an album tile sets the wallpaper;
#   the pack card opens the pack preview, whose "Apply Theme-Pack" runs the
#     pack's own command in its folder;
#   Icons tab: the Papirus tile applies that icon theme.
# Each step is read back from the desktop's settings, the files the program
# writes, and the colours of Shell screenshots.
set -uo pipefail
exe="$(readlink -f "$1")"
a11y_py="$(readlink -f "$2")"
DUMP_LINES=120
source "$(dirname "${BASH_SOURCE[0]}")/e2e_common.sh"

theme="Materia-light"
# The palette reader's "bg" for each stylesheet the app is drawn from: the
# fixed fallback palette (Adwaita has no stylesheet to read), and Materia-light's
# gtk-3.0 "gtk-dark.css" and "gtk.css".
fallback_bg="353535"
theme_dark_bg="121212"
theme_light_bg="F9F9F9"


for t in Arc-Dark "$theme"; do
    for part in gtk-3.0 gtk-4.0 gnome-shell; do
        [ -d "/usr/share/themes/$t/$part" ] || fail "$t has no $part folder"
    done
done
[ -d /usr/share/icons/Papirus ] || fail "Papirus is not installed"
[ ! -e "$HOME/ruo/apps/Torvia/torviadesk" ] || fail "the home is not fresh"

# The system's theme folders are read-only to the program, as they are for
# any user: the session's private mount namespace makes them so.
if ! system_themes_read_only; then
    echo "note: /usr/share/themes could not be made read-only here" >&2
fi

# The user's own themes, icons, pack and album.
mkdir -p "$HOME/.themes" "$HOME/.icons" "$HOME/KX/UID6" "$HOME/Pictures/Album" "$HOME/.RuoData/Torvia"
cp -r /usr/share/themes/Arc-Dark "/usr/share/themes/$theme" "$HOME/.themes/" || fail "copy the themes"
ln -s /usr/share/icons/Papirus "$HOME/.icons/Papirus"
pack="$HOME/KX/UID6"
cat >"$pack/tv.json" <<'EOF'
{"theme_name": "Fixture Pack", "version": "1.0", "description": "A pack made for the test",
 "tags": ["test", "fixture"], "color": ["2266aa", "aa3355", "eeeeee"], "preview": "N/A",
 "apply": "touch applied-marker"}
EOF
album="$HOME/Pictures/Album"
convert -size 64x64 'xc:#aa3355' "$album/a.png" || fail "convert a.png"
convert -size 64x64 'xc:#3355aa' "$album/b.png" || fail "convert b.png"
# Terms already accepted, so no dialog comes between the user and the tabs;
# the album's carousel does not turn by itself (with a pack it would slide
# to the packs every 3 s, under a press meant for an album tile).
settings_file '{"DONE":"TRUE","AUTOPLAY":false}'
gsettings set org.gnome.desktop.interface gtk-theme 'Adwaita' || fail "gsettings set gtk-theme"
gsettings set org.gnome.desktop.background picture-uri "'file://$album/a.png'" || fail "gsettings set picture-uri"
shell_theme_before="$(dconf read /org/gnome/shell/extensions/user-theme/name)"
[ -z "$shell_theme_before" ] || fail "the Shell theme is already set: $shell_theme_before"

# The program starts "./install.sh" from its working folder: an empty one.
start_program "$exe"

a11y --timeout 25 wait-for "Theme" "page tab" || fail "the main window did not open"
# The tab has loaded once the pack registry shows its card.
a11y --timeout 10 wait-for "Fixture Pack" "push button" || fail "no card for the pack in ~/KX/UID6"
a11y --timeout 5 wait-for "Choose Global Theme" "push button" || fail "no Global Theme selector"
wait_page_bg "$fallback_bg" e2e.theme-road-start.png || fail "the app does not start in the fallback palette (see $shot)"

# Preview: the app recolours, the desktop keeps its theme.
a11y --timeout 5 click "Choose Global Theme" "push button" || fail "open the Global Theme selector"
a11y --timeout 5 click "$theme" "push button" || fail "choose $theme in the Global Theme selector"
a11y --timeout 5 wait-for "Apply theme" "push button" || fail "no apply button for the chosen theme"
wait_page_bg "$theme_dark_bg" e2e.theme-road-preview-dark.png \
    || fail "the app is not drawn from $theme's gtk-dark.css (see $shot)"
a11y --timeout 5 click "Toggle Dark Mode" "check box" || fail "the Toggle Dark Mode switch"
wait_page_bg "$theme_light_bg" e2e.theme-road-preview-light.png \
    || fail "the app is not drawn from $theme's gtk.css (see $shot)"
[ "$(gsettings get org.gnome.desktop.interface gtk-theme)" = "'Adwaita'" ] || fail "the preview changed the desktop"
shell_bar_before="$(pixel 1000 15)"

# Apply: GTK 3, GTK 4 and the Shell take the theme.
a11y --timeout 5 click "Apply theme" "push button" || fail "press the apply button"
poll 50 gsetting_is org.gnome.desktop.interface gtk-theme "'$theme'" \
    || fail "gtk-theme is $(gsettings get org.gnome.desktop.interface gtk-theme)"
poll 50 dconf_is /org/gnome/shell/extensions/user-theme/name "'$theme'" \
    || fail "the Shell theme is $(dconf read /org/gnome/shell/extensions/user-theme/name)"
info="$HOME/.config/gtk-4.0/theme-info.json"
poll 50 test -f "$info" || fail "no $info"
/usr/bin/python3 -c 'import json,sys; d=json.load(open(sys.argv[1])); sys.exit(d != {"THEME_NAME": sys.argv[2]})' \
    "$info" "$theme" || fail "$info is $(cat "$info")"
[ -f "$HOME/.config/gtk-4.0/gtk.css" ] || fail "no copy of $theme's gtk-4.0 folder in ~/.config"
a11y --timeout 5 wait-gone "Apply theme" "push button" || fail "the apply button stayed after applying"
# Applying reads the app palette from the theme's gtk-dark.css again.
wait_page_bg "$theme_dark_bg" e2e.theme-road-theme-tab.png \
    || fail "after applying, the app is not drawn in $theme's colours (see $shot)"
# The Shell reloads its theme from ~/.themes: its top bar changes colour.
shell_ok=""
until_bar=$((SECONDS + 30 * wait_scale))
while [ "$SECONDS" -lt "$until_bar" ]; do
    [ "$(pixel 1000 15)" != "$shell_bar_before" ] && { shell_ok=1; break; }
    sleep 0.2
    snap e2e.theme-road-theme-tab.png
done
[ -n "$shell_ok" ] || fail "the Shell's top bar kept its colour #$shell_bar_before (see $shot)"

# Wallpaper from the album.
# (The tab is rebuilt once more after the apply: a press on the tile it
# replaces is lost.)
press_until "b.png" "push button" poll 50 gsetting_is org.gnome.desktop.background picture-uri "'file://$album/b.png'" \
    || fail "picture-uri is $(gsettings get org.gnome.desktop.background picture-uri)"

# The premium pack: a tap on the carousel's background beside the album's
# tiles turns it to the packs; the card opens the preview, which applies it.
# (A tap while the tab is rebuilt after the wallpaper change is lost, as
# it would be for a user: the carousel is tapped again while its packs do
# not show.)
pack_pressed=""
for _ in 1 2 3; do
    /usr/bin/python3 "$(dirname "$a11y_py")/pointer.py" click 1100 200 || fail "tap the carousel beside the album"
    if a11y --timeout 5 click "Fixture Pack" "push button"; then
        pack_pressed=1
        break
    fi
done
[ -n "$pack_pressed" ] || fail "tap the pack card"
a11y --timeout 5 wait-for "Apply Theme-Pack" "push button" || fail "the pack preview did not open"
a11y --timeout 2 wait-for "A pack made for the test" || fail "the preview lacks the description"
sleep 0.5
snap e2e.theme-road-pack-preview.png
a11y --timeout 5 click "Apply Theme-Pack" "push button" || fail "press Apply Theme-Pack"
poll 50 test -f "$pack/applied-marker" || fail "the pack's command did not run in $pack"
# Pack 6 waits 3 seconds before its last step; then the preview is back.
a11y --timeout 10 wait-for "Apply Theme-Pack" "push button" || fail "the preview did not come back after applying"
a11y --timeout 5 click "Back" "push button" || fail "leave the pack preview"
a11y --timeout 10 wait-gone "Apply Theme-Pack" "push button" || fail "the pack preview stayed"

# Icons tab: the Papirus tile.
a11y --timeout 5 click "Icons" "page tab" || fail "click the Icons tab"
a11y --timeout 15 click "Papirus" "push button" || fail "click the Papirus tile"
poll 50 gsetting_is org.gnome.desktop.interface icon-theme "'Papirus'" \
    || fail "icon-theme is $(gsettings get org.gnome.desktop.interface icon-theme)"
sleep 0.5
snap e2e.theme-road-icons-tab.png
kill -0 "$app" 2>/dev/null || fail "the program exited"
if grep -q "still has children left" "$log"; then
    fail "the toolkit finalized a widget that still had children"
fi
echo "e2e theme road ok"
