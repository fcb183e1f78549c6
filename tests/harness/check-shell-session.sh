#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Checks, inside in-shell-session.sh --user-themes, that the session is a
# real GNOME Shell one: its extensions, User Themes enabled, gsettings and
# dconf on the private bus, a Wayland display and a screenshot.
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
uuid=user-theme@gnome-shell-extensions.gcampax.github.com
fail() { echo "FAIL: $*" >&2; exit 1; }

gnome-extensions list | grep -qx "$uuid" || fail "User Themes is not listed"
gnome-extensions info "$uuid" | grep -q 'State: ENABLED' || fail "User Themes is not enabled"

gsettings set org.gnome.desktop.interface gtk-theme 'Arc-Dark'
[ "$(gsettings get org.gnome.desktop.interface gtk-theme)" = "'Arc-Dark'" ] || fail "gsettings did not read back"
[ "$(dconf read /org/gnome/desktop/interface/gtk-theme)" = "'Arc-Dark'" ] || fail "gsettings did not reach dconf"
dconf write /org/gnome/shell/extensions/user-theme/name "'Yaru'"
[ "$(gsettings get org.gnome.shell.extensions.user-theme name)" = "'Yaru'" ] || fail "dconf did not reach gsettings"

case "$HOME" in /root|"") fail "HOME is not private: $HOME" ;; esac
[ -f "$HOME/.config/user-dirs.dirs" ] && [ -d "$HOME/Documents" ] || fail "the home has no user folders"
[ -S "$XDG_RUNTIME_DIR/$WAYLAND_DISPLAY" ] || fail "no Wayland socket"
[ -s "$TORVIA_SHELL_LOG" ] || fail "no Shell log"

out="${TORVIA_SCREENSHOT_DIR:-$HOME}/harness-shell-session.png"
bash "$here/shell-screenshot.sh" "$out" >/dev/null || fail "no screenshot"
[ "$(head -c 8 "$out" | od -An -tx1 | tr -d ' \n')" = 89504e470d0a1a0a ] || fail "the screenshot is not a PNG"
echo "shell session ok"
