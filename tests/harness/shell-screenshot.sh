#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Saves a screenshot of the whole screen of the GNOME Shell of the current
# session (run it inside in-shell-session.sh).
#   shell-screenshot.sh OUT.png
# The Shell only serves screenshots to a few well-known bus names, so this
# takes one of them (org.gnome.Screenshot) on the private session bus for
# the call. An overview the Shell opened again is left first. Exits non-zero
# when no screenshot was saved.
set -euo pipefail
[ $# -eq 1 ] || { echo "usage: shell-screenshot.sh OUT.png" >&2; exit 2; }
out="$(readlink -f "$1")"
mkdir -p "$(dirname "$out")"
exec /usr/bin/python3 - "$out" <<'EOF'
import sys, time
from gi.repository import Gio, GLib

out = sys.argv[1]
bus = Gio.bus_get_sync(Gio.BusType.SESSION, None)
reply = bus.call_sync("org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus",
                      "RequestName", GLib.Variant("(su)", ("org.gnome.Screenshot", 4)),
                      GLib.VariantType("(u)"), Gio.DBusCallFlags.NONE, 5000, None)
if reply.unpack()[0] not in (1, 4):
    sys.exit("shell-screenshot: cannot take the name org.gnome.Screenshot")


def overview_active():
    reply = bus.call_sync("org.gnome.Shell", "/org/gnome/Shell", "org.freedesktop.DBus.Properties", "Get",
                          GLib.Variant("(ss)", ("org.gnome.Shell", "OverviewActive")),
                          GLib.VariantType("(v)"), Gio.DBusCallFlags.NONE, 5000, None)
    return reply.unpack()[0]


# The session leaves the overview at its start, but the Shell can open it
# again when its start-up animation runs late (a loaded machine): the
# screenshot waits until the overview is closed, so it shows the windows.
deadline = time.monotonic() + 20
while overview_active() and time.monotonic() < deadline:
    bus.call_sync("org.gnome.Shell", "/org/gnome/Shell", "org.freedesktop.DBus.Properties", "Set",
                  GLib.Variant("(ssv)", ("org.gnome.Shell", "OverviewActive", GLib.Variant("b", False))),
                  None, Gio.DBusCallFlags.NONE, 5000, None)
    time.sleep(0.1)

deadline = time.monotonic() + 10
while True:
    try:
        ok, used = bus.call_sync("org.gnome.Shell.Screenshot", "/org/gnome/Shell/Screenshot",
                                 "org.gnome.Shell.Screenshot", "Screenshot",
                                 GLib.Variant("(bbs)", (False, False, out)),
                                 GLib.VariantType("(bs)"), Gio.DBusCallFlags.NONE, 10000,
                                 None).unpack()
        break
    except GLib.Error as e:
        # The Shell may not have seen the new name owner yet.
        if "AccessDenied" not in e.message or time.monotonic() > deadline:
            sys.exit("shell-screenshot: " + e.message)
        time.sleep(0.1)
if not ok:
    sys.exit("shell-screenshot: the Shell could not save the screenshot")
print(used)
EOF
