#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# The road of a theme from the store to the desktop, through the real
# program inside a headless GNOME Shell with a fresh home:
#   e2e_store_road.sh TORVIA_E2E_STORE A11Y_PY
# A loopback web server answers as the code-hosting service does: the
# repository search, the repository's web page, and the repository itself
# (a copy of Arc) as a bare git repository over git's dumb HTTP protocol.
# Driven through the program's accessible controls, as a user would: the
# store searches "arc", the result opens the repository page, Install
# clones it and offers it in the package picker, whose Install copies it
# into ~/.themes; back on the Theme tab it is chosen and applied. The same
# search again comes from the cache; its second repository brings its own
# install.sh: the page asks first, then the script runs in Debian's
# gnome-terminal inside the Shell, and the clone stays until that terminal
# has exited.
set -uo pipefail
exe="$(readlink -f "$1")"
a11y_py="$(readlink -f "$2")"
DUMP_LINES=160
source "$(dirname "${BASH_SOURCE[0]}")/../app/e2e_common.sh"

no_clone_left() { [ -z "$(ls -A "$TMPDIR")" ]; }

[ -d /usr/share/themes/Arc/gtk-3.0 ] || fail "Arc is not installed"
[ ! -e "$HOME/.themes/arc-theme" ] || fail "the home is not fresh"

# Everything the test makes lives beside the session's home.
session="$(dirname "$HOME")"
srv="$session/srv"
export TMPDIR="$session/tmp"
mkdir -p "$srv" "$TMPDIR" "$HOME/.RuoData/Torvia"

# The repository: a copy of Arc, committed and served as a bare repository.
tree="$session/tree/arc-theme"
mkdir -p "$tree"
for part in gtk-3.0 gtk-4.0 gnome-shell index.theme; do
    cp -rL "/usr/share/themes/Arc/$part" "$tree/" || fail "copy Arc's $part"
done
git -C "$tree" init -q -b main && git -C "$tree" add -A &&
    git -C "$tree" -c user.name=Fixture -c user.email=fixture@localhost commit -q -m fixture || fail "commit"
mkdir -p "$srv/git/jnsh"
git clone -q --bare "$tree" "$srv/git/jnsh/arc-theme.git" || fail "bare clone"
git -C "$srv/git/jnsh/arc-theme.git" update-server-info || fail "update-server-info"

# The second repository: Numix with an install script at its root, which
# waits for the test's go-ahead, then copies the theme into ~/.themes.
tree="$session/tree/numix-installer"
mkdir -p "$tree"
cp -rL /usr/share/themes/Numix "$tree/" || fail "copy Numix"
cat >"$tree/install.sh" <<'SH'
#!/bin/sh
touch "$HOME/script-started"
while [ ! -e "$HOME/go-ahead" ]; do sleep 0.1; done
mkdir -p "$HOME/.themes" && cp -r Numix "$HOME/.themes/" && touch "$HOME/script-ran-in-$(basename "$PWD")"
SH
chmod +x "$tree/install.sh"
git -C "$tree" init -q -b main && git -C "$tree" add -A &&
    git -C "$tree" -c user.name=Fixture -c user.email=fixture@localhost commit -q -m fixture || fail "commit numix"
git clone -q --bare "$tree" "$srv/git/numixproject/numix-installer.git" || fail "bare clone numix"
git -C "$srv/git/numixproject/numix-installer.git" update-server-info || fail "update-server-info numix"

# The web server on a free port; it serves files and logs each request.
srvlog="$session/server.log"
/usr/bin/python3 -u -m http.server 0 --bind 127.0.0.1 --directory "$srv" >"$srvlog" 2>&1 &
stop_at_exit+=("$!")
poll 50 grep -q ' port [0-9]* ' "$srvlog" || fail "the web server did not start: $(cat "$srvlog")"
port="$(sed -n 's/.* port \([0-9]*\) .*/\1/p' "$srvlog" | head -n 1)"
base="http://127.0.0.1:$port"

# The service's answers, in its shapes.
mkdir -p "$srv/api/search" "$srv/web/jnsh" "$srv/web/numixproject"
cat >"$srv/api/search/repositories" <<JSON
{"total_count": 1, "incomplete_results": false, "items": [
 {"name": "arc-theme", "full_name": "jnsh/arc-theme", "description": "A flat theme with transparent elements",
  "archived": false, "clone_url": "$base/git/jnsh/arc-theme.git", "owner": {"login": "jnsh"},
  "open_issues_count": 12, "watchers": 900, "license": {"key": "gpl-3.0"},
  "created_at": "2016-10-01T10:00:00Z", "updated_at": "2024-02-03T08:30:00Z"},
 {"name": "numix-installer", "full_name": "numixproject/numix-installer", "description": null,
  "archived": false, "clone_url": "$base/git/numixproject/numix-installer.git", "owner": {"login": "numixproject"},
  "open_issues_count": 0, "watchers": 40, "license": null,
  "created_at": "2013-05-01T10:00:00Z", "updated_at": "2023-11-20T12:00:00Z"}]}
JSON
echo '<html><body><a href="/jnsh/arc-theme/blob/master/shot.png">shot</a></body></html>' >"$srv/web/jnsh/arc-theme"
# The screenshot the page links: Arc's own thumbnail, as raw content.
mkdir -p "$srv/raw/jnsh/arc-theme/master"
cp /usr/share/themes/Arc/cinnamon/thumbnail.png "$srv/raw/jnsh/arc-theme/master/shot.png" || fail "copy the screenshot"
echo '<html><body>no pictures</body></html>' >"$srv/web/numixproject/numix-installer"
settings_file
# Installed already: the splash goes straight to the main window.
mkdir -p "$HOME/ruo/apps/Torvia" && touch "$HOME/ruo/apps/Torvia/torviadesk"
gsettings set org.gnome.desktop.interface gtk-theme 'Adwaita' || fail "gsettings set gtk-theme"

work="$session/work"
start_program "$exe" "$base"

a11y --timeout 25 wait-for "Theme" "page tab" || fail "the main window did not open"
a11y --timeout 5 click "Store" "push button" || fail "the store button"
a11y --timeout 10 set-text "Search here" "arc" || fail "type into the store's search box"
a11y --timeout 5 click "Search" "push button" || fail "submit the search"
a11y --timeout 15 wait-for "arc-theme" "push button" || fail "no result for the search"
grep -q 'GET /api/search/repositories?q=arc+gtk+theme ' "$srvlog" || fail "the search was not q=arc+gtk+theme: $(cat "$srvlog")"
sleep 0.5
snap e2e.store-road-results.png

a11y --timeout 5 click "arc-theme" "push button" || fail "open the repository page"
a11y --timeout 10 wait-for "A flat theme with transparent elements" || fail "the repository page did not open"
screenshot_fetched() { grep -q 'GET /raw/jnsh/arc-theme/master/shot.png ' "$srvlog"; }
poll 100 screenshot_fetched || fail "the screenshot was not fetched: $(cat "$srvlog")"
sleep 1.5 # its fade-in
snap e2e.store-road-repository.png
a11y --timeout 5 click "Install" "push button" || fail "press Install"
a11y --timeout 30 wait-for "Installer" || fail "the package picker did not open"
sleep 0.5
snap e2e.store-road-picker.png
a11y --timeout 5 click "Install" "push button" || fail "press the picker's Install"
# The copy may take a while on a busy machine; the message follows it.
copied() { [ -f "$HOME/.themes/arc-theme/gtk-3.0/gtk.css" ]; }
poll 600 copied || fail "arc-theme was not copied into ~/.themes"
a11y --timeout 20 --window Info wait-for "Installed. Restart Torvia for changes to affect the app." \
    || fail "no message after installing"
a11y --timeout 5 --window Info click "Close" "push button" || fail "close the message"

# Leaving the repository page removes its clone.
a11y --timeout 5 click "Back" "push button" || fail "leave the picker"
a11y --timeout 5 wait-gone "Installer" || fail "the picker stayed"
a11y --timeout 5 click "Back" "push button" || fail "leave the repository page"
poll 50 no_clone_left || fail "the clone stayed: $(ls -A "$TMPDIR")"

a11y --timeout 5 click "Back to the main window" "push button" || fail "leave the store"

# The Theme tab reads the theme folders again once it is chosen anew.
a11y --timeout 5 click "Icons" "page tab" || fail "the Icons tab"
a11y --timeout 5 click "Theme" "page tab" || fail "the Theme tab"
a11y --timeout 10 click "Choose Global Theme" "push button" || fail "open the Global Theme selector"
a11y --timeout 5 click "arc-theme" "push button" || fail "choose arc-theme"
a11y --timeout 5 click "Apply theme" "push button" || fail "press the apply button"
poll 50 gsetting_is org.gnome.desktop.interface gtk-theme "'arc-theme'" \
    || fail "gtk-theme is $(gsettings get org.gnome.desktop.interface gtk-theme)"
sleep 0.5
snap e2e.store-road-applied.png

# The repository with its own install script: asked first, run in a real
# terminal; the clone outlives the page until the terminal has exited.
# The terminal takes the focus, so this comes after the Theme tab's popover.
a11y --timeout 5 click "Store" "push button" || fail "the store button, again"
a11y --timeout 10 set-text "Search here" "arc" || fail "type into the store's search box again"
a11y --timeout 5 click "Search" "push button" || fail "submit the search again"
a11y --timeout 5 click "numix-installer" "push button" || fail "open the script repository's page"
[ "$(grep -c 'GET /api/search/repositories' "$srvlog")" = 1 ] || fail "the repeated search reached the server"
a11y --timeout 10 wait-for "numixproject" || fail "the script repository's page did not open"
a11y --timeout 5 click "Install" "push button" || fail "press Install on the script repository"
a11y --timeout 30 --window Warning wait-for "Run it" "push button" || fail "no question before the script"
sleep 0.5
snap e2e.store-road-script-question.png
a11y --timeout 5 --window Warning click "Run it" "push button" || fail "agree to run the script"
# The terminal joins the accessibility bus: a driver already waiting when a
# program joins loses track of the others, so look once the terminal runs.
poll 150 test -f "$HOME/script-started" || fail "no terminal runs the script"
a11y --timeout 10 --window Info wait-for "Official install method tried." || fail "no message after starting the script"
a11y --timeout 5 --window Info click "Close" "push button" || fail "close the script message"
a11y --timeout 5 click "Back" "push button" || fail "leave the script repository's page"
[ -n "$(ls -A "$TMPDIR")" ] || fail "the clone went while its terminal still runs"
touch "$HOME/go-ahead"
poll 150 test -f "$HOME/script-ran-in-numix-installer" || fail "the script did not run in the clone"
[ -f "$HOME/.themes/Numix/index.theme" ] || fail "the script's copy of Numix is missing"
poll 100 no_clone_left || fail "the clone stayed after the terminal exited: $(ls -A "$TMPDIR")"
kill -0 "$app" 2>/dev/null || fail "the program exited"
echo "e2e store road ok"
