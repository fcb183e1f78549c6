#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# The road of Adaptive Theming through the real program, inside a headless
# GNOME Shell (in-shell-session.sh --user-themes) with a fresh home:
#   e2e_adaptive_road.sh TORVIA_EXE A11Y_PY
# The user has a copy of Materia as "MyMateria" in ~/.themes (applied) and an
# album of two pictures in ~/Pictures/Album (the wallpaper is the first).
# Driven through the program's accessible controls, as a user would:
#   the Adaptive Colours card's "Toggle adaptive mode" bakes
#     "MyMateria-Adaptive" from the wallpaper's colours and puts it on GTK 3,
#     GTK 4 and the Shell;
#   an album tile changes the wallpaper, and the copy is baked again from the
#     new picture's colours (with its downscaled copy);
#   the card opens the settings page, whose "strong" style and "Apply Theme"
#     bake it once more;
#   "Toggle adaptive mode" again puts the base theme back.
# Each step is read back from the desktop's settings and the files the
# program writes.
set -uo pipefail
exe="$(readlink -f "$1")"
a11y_py="$(readlink -f "$2")"
DUMP_LINES=150
source "$(dirname "${BASH_SOURCE[0]}")/e2e_common.sh"

gtk4_is() {
    /usr/bin/python3 -c 'import json,sys; sys.exit(json.load(open(sys.argv[1])) != {"THEME_NAME": sys.argv[2]})' \
        "$HOME/.config/gtk-4.0/theme-info.json" "$1" 2>/dev/null
}
applied_everywhere() {
    gsetting_is org.gnome.desktop.interface gtk-theme "'$1'" \
        && dconf_is /org/gnome/shell/extensions/user-theme/name "'$1'" && gtk4_is "$1"
}
sum_of() { md5sum "$1" 2>/dev/null | cut -d' ' -f1; }
changed_from() { [ -f "$copy_css" ] && [ "$(sum_of "$copy_css")" != "$1" ]; }
# How often the program has put a GTK theme on the desktop (each bake ends
# so: its copy is written by then).
applies() { grep -c '^\$ gsettings set org.gnome.desktop.interface gtk-theme ' "$log"; }
applied_more_than() { [ "$(applies)" -gt "$1" ]; }
# A bake has ended once the card no longer says it is running.
bake_ended() { a11y --timeout 60 wait-gone "Setting adaptive colour..."; }
# "Toggle adaptive mode" from the card's menu. The tab may still rebuild
# after a bake (its reload), which closes an open menu: the menu is opened
# again until its entry is there to press.
toggle_adaptive_mode() {
    local attempt
    for attempt in 1 2 3 4 5; do
        a11y --timeout 20 click --button 3 "Adaptive Colours" "push button" || return 1
        if a11y --timeout 5 click "Toggle adaptive mode" "push button"; then
            echo "the card's menu was pressed at opening $attempt"
            return 0
        fi
    done
    return 1
}

[ -d /usr/share/themes/Materia/gtk-4.0 ] || fail "Materia is not installed"
[ ! -e "$HOME/.themes" ] || fail "the home is not fresh"
if ! system_themes_read_only; then
    echo "note: /usr/share/themes could not be made read-only here" >&2
fi

mkdir -p "$HOME/.themes" "$HOME/Pictures/Album"
cp -r /usr/share/themes/Materia "$HOME/.themes/MyMateria" || fail "copy Materia"
base_css="$HOME/.themes/MyMateria/gtk-3.0/gtk.css"
copy_css="$HOME/.themes/MyMateria-Adaptive/gtk-3.0/gtk.css"
base_sum="$(sum_of "$base_css")"
album="$HOME/Pictures/Album"
convert -size 700x400 'xc:#1E90FF' -size 300x400 'xc:#FFA500' +append "$album/a.png" || fail "convert a.png"
convert -size 600x400 'xc:#2E7D32' -size 400x400 'xc:#AD1457' +append "$album/b.jpg" || fail "convert b.jpg"
settings_file
gsettings set org.gnome.desktop.interface gtk-theme 'MyMateria' || fail "gsettings set gtk-theme"
for key in picture-uri picture-uri-dark; do
    gsettings set org.gnome.desktop.background "$key" "'file://$album/a.png'" || fail "gsettings set $key"
done

start_program "$exe"

a11y --timeout 25 wait-for "Theme" "page tab" || fail "the main window did not open"
a11y --timeout 15 wait-for "Adaptive Colours" "push button" || fail "no Adaptive Colours card for ~/.themes/MyMateria"

# Switching adaptive mode on bakes and applies the copy.
toggle_adaptive_mode || fail "Toggle adaptive mode (on)"
poll 150 applied_everywhere "MyMateria-Adaptive" || fail "MyMateria-Adaptive is not applied: gtk-theme \
$(gsettings get org.gnome.desktop.interface gtk-theme), Shell $(dconf read /org/gnome/shell/extensions/user-theme/name)"
poll 50 changed_from "$base_sum" || fail "the copy's gtk-3.0/gtk.css is not recoloured"
poll 50 grep -q '"AUTOTHEMECOLOR":true' "$HOME/.RuoData/Torvia/data.json" || fail "AUTOTHEMECOLOR is not stored"
[ "$(sum_of "$base_css")" = "$base_sum" ] || fail "the base theme was written"
first_sum="$(sum_of "$copy_css")"
snap e2e.adaptive-road-on.png

# A new wallpaper from the album: baked again from its colours.
bake_ended || fail "the first bake did not end"
applied_before="$(applies)"
press_until "b.jpg" "push button" poll 50 gsetting_is org.gnome.desktop.background picture-uri "'file://$album/b.jpg'" \
    || fail "picture-uri is $(gsettings get org.gnome.desktop.background picture-uri)"
poll 150 changed_from "$first_sum" || fail "the copy was not baked again for the new wallpaper"
poll 50 test -f "$HOME/.RuoData/compressed/img.jpg" || fail "no downscaled wallpaper"
size="$(identify -format '%wx%h' "$HOME/.RuoData/compressed/img.jpg")"
[ "$size" = "100x40" ] || fail "the downscaled wallpaper is $size, not 100x40"
poll 150 applied_more_than "$applied_before" || fail "the copy was not applied again after the wallpaper change"
poll 50 applied_everywhere "MyMateria-Adaptive" || fail "the copy is not applied after the wallpaper change"
bake_ended || fail "the bake for the new wallpaper did not end"
a11y --timeout 20 wait-for "Adaptive Colours" "push button" || fail "the card did not come back"
second_sum="$(sum_of "$copy_css")"

# The settings page: "strong" and "Apply Theme".
a11y --timeout 5 click "Adaptive Colours" "push button" || fail "open the Adaptive Theming settings"
a11y --timeout 20 wait-for "strong" "push button" || fail "the settings page has no styles"
a11y --timeout 5 wait-for "Sample window" || fail "the settings page has no sample window"
a11y --timeout 5 click "strong" "push button" || fail "choose strong"
snap e2e.adaptive-road-settings.png
a11y --timeout 5 click "Apply Theme" "push button" || fail "press Apply Theme"
poll 150 changed_from "$second_sum" || fail "Apply Theme did not bake the copy again"
a11y --timeout 30 wait-for "strong" "push button" || fail "the settings page did not come back after the run"
a11y --timeout 5 click "Back" "push button" || fail "leave the settings page"
a11y --timeout 10 wait-gone "Apply Theme" "push button" || fail "the settings page stayed"

# Switching adaptive mode off puts the base theme back.
toggle_adaptive_mode || fail "Toggle adaptive mode (off)"
poll 100 applied_everywhere "MyMateria" || fail "MyMateria is not applied again: gtk-theme \
$(gsettings get org.gnome.desktop.interface gtk-theme)"
poll 50 grep -q '"AUTOTHEMECOLOR":false' "$HOME/.RuoData/Torvia/data.json" || fail "AUTOTHEMECOLOR stays on"
kill -0 "$app" 2>/dev/null || fail "the program exited"
if grep -q "still has children left" "$log"; then
    fail "the toolkit finalized a widget that still had children"
fi
echo "e2e adaptive road ok"
