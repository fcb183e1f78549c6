#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# The colour editor through the real program, inside a headless GNOME Shell
# (in-shell-session.sh --user-themes) with a fresh home:
#   e2e_editor_road.sh TORVIA_EXE A11Y_PY
# The user has a copy of Materia in ~/.themes under a name of its own (so
# no system theme of that name stands beside it) and it is the desktop's GTK
# theme; the app is drawn from its gtk-dark.css (window background #121212). Driven
# through the program's accessible controls, as a user would: the Theme
# tab's "Edit GTK 3.0 Theme" opens the editor on that stylesheet, the
# background's tile is picked, a new colour is entered in the colour code
# box, and "Apply (System)" makes the working copy the theme's file and
# applies the theme again. Read back from the theme's file, the desktop's
# settings and the colours of Shell screenshots. Then "Modify theme" and the
# Settings tab's Shell copy open what they open.
set -uo pipefail
exe="$(readlink -f "$1")"
a11y_py="$(readlink -f "$2")"
DUMP_LINES=160
source "$(dirname "${BASH_SOURCE[0]}")/e2e_common.sh"

theme="Materia-Mine"
old_bg="121212"
new_bg="204A87"
css="$HOME/.themes/$theme/gtk-3.0/gtk-dark.css"

copy_has() { grep -q "$2" "$1" 2>/dev/null; }

system_themes_read_only || echo "note: /usr/share/themes could not be made read-only here" >&2
mkdir -p "$HOME/.themes"
cp -r /usr/share/themes/Materia "$HOME/.themes/$theme" || fail "copy Materia as $theme"
grep -q "theme_bg_color #$old_bg;" "$css" || fail "$css does not hold the expected background"
settings_file
gsettings set org.gnome.desktop.interface gtk-theme "'$theme'" || fail "gsettings set gtk-theme"

start_program "$exe"

a11y --timeout 25 wait-for "Theme" "page tab" || fail "the main window did not open"
a11y --timeout 10 wait-for "Edit GTK 3.0 Theme" "push button" || fail "no edit button for GTK 3"
wait_page_bg "$old_bg" e2e.editor-road-start.png || fail "the app is not drawn from $theme's gtk-dark.css (see $shot)"

# The editor on the applied GTK 3 theme's stylesheet.
a11y --timeout 5 click "Edit GTK 3.0 Theme" "push button" || fail "press Edit GTK 3.0 Theme"
a11y --timeout 10 wait-for "#$old_bg" "push button" || fail "no tile for the background #$old_bg"
poll 30 test -f "$css-new" || fail "the editor made no working copy $css-new"
a11y --timeout 5 click "#$old_bg" "push button" || fail "tap the tile #$old_bg"
a11y --timeout 5 wait-for "Apply (System)" "push button" || fail "no colour panel beside the tiles"
wait_page_bg "$old_bg" e2e.editor-road-editor.png bar || fail "the editor is not drawn in the app's colours (see $shot)"

# A colour entered in the code box is written into the working copy at
# once, and the app takes its colours from it.
a11y --timeout 5 set-text "Colour code" "#$new_bg" || fail "type the colour code"
a11y --timeout 5 click "Done" "push button" || fail "confirm the colour code"
poll 50 copy_has "$css-new" "theme_bg_color #${new_bg,,};" || fail "the working copy has not the new colour"
copy_has "$css" "theme_bg_color #$old_bg;" || fail "the theme's file changed before Apply"
wait_page_bg "$new_bg" e2e.editor-road-edited.png bar || fail "the app did not take the edited colours (see $shot)"

# Apply (System): the file takes the working copy; the theme is applied again.
a11y --timeout 5 click "Apply (System)" "push button" || fail "press Apply (System)"
poll 50 copy_has "$css" "theme_bg_color #${new_bg,,};" || fail "$css has not the new colour"
poll 30 test ! -e "$css-new" || fail "the working copy is still there"
a11y --timeout 10 wait-gone "Apply (System)" "push button" || fail "the editor stayed open"
# Applied again: "default" (Adwaita) first, then the theme.
set_lines="$(grep -n '^\$ gsettings set org.gnome.desktop.interface gtk-theme' "$log")"
first="$(echo "$set_lines" | grep -m1 Adwaita | cut -d: -f1)"
then="$(echo "$set_lines" | grep "$theme" | tail -n 1 | cut -d: -f1)"
[ -n "$first" ] && [ -n "$then" ] && [ "$first" -lt "$then" ] \
    || fail "the theme was not applied again, Adwaita first: $set_lines"
poll 50 test "$(gsettings get org.gnome.desktop.interface gtk-theme)" = "'$theme'" \
    || fail "gtk-theme is $(gsettings get org.gnome.desktop.interface gtk-theme)"
a11y --timeout 10 wait-for "Edit GTK 3.0 Theme" "push button" || fail "back on the Theme tab"
wait_page_bg "$new_bg" e2e.editor-road-applied.png || fail "after Apply the app is not in the new colours (see $shot)"

# The Theme tab's "+" opens the new-theme page, and the Settings tab's Shell
# copy its first question, in the program as it is wired.
a11y --timeout 5 click "Modify theme" "push button" || fail "press Modify theme"
a11y --timeout 10 wait-for "Create Theme" "push button" || fail "the new-theme page did not open"
a11y --timeout 5 click "Back" "push button" || fail "leave the new-theme page"
a11y --timeout 10 wait-for "Edit GTK 3.0 Theme" "push button" || fail "not back on the Theme tab"
a11y --timeout 5 click "Settings" "page tab" || fail "click the Settings tab"
a11y --timeout 10 click "Make Default Shell Editable" || fail "press Make Default Shell Editable"
a11y --timeout 10 --window Info click "Exit" "push button" || fail "no question before the Shell copy"

kill -0 "$app" 2>/dev/null || fail "the program exited"
if grep -q "still has children left" "$log"; then
    fail "the toolkit finalized a widget that still had children"
fi
echo "e2e editor road ok"
