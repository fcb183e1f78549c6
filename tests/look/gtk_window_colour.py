#!/usr/bin/python3
# SPDX-License-Identifier: GPL-3.0-or-later
# A plain GTK 3 program, as any program on the desktop: a window holding a
# "suggested-action" button, drawn offscreen once and saved as a PNG.
#   gtk_window_colour.py 3 OUT.png
# Prints the button's place ("button X Y W H") on stdout. (GTK 4 programs
# are drawn by plain-gtk4-window.)
import sys

import gi

if sys.argv[1] != "3":
    sys.exit("only GTK 3 is drawn here")
out = sys.argv[2]
gi.require_version("Gtk", "3.0")
from gi.repository import GLib, Gtk  # noqa: E402

W, H = 240, 160

win = Gtk.OffscreenWindow()
win.set_default_size(W, H)
box = Gtk.Box()
box.get_style_context().add_class("background")
button = Gtk.Button(label="Go")
button.get_style_context().add_class("suggested-action")
button.set_halign(Gtk.Align.CENTER)
button.set_valign(Gtk.Align.CENTER)
button.set_hexpand(True)
box.pack_start(button, True, True, 0)
box.set_size_request(W, H)
win.add(box)
win.show_all()


def shoot():
    pixbuf = win.get_pixbuf()
    if pixbuf is None:
        return True
    pixbuf.savev(out, "png", [], [])
    a = button.get_allocation()
    print("button", a.x, a.y, a.width, a.height, flush=True)
    Gtk.main_quit()
    return False


GLib.timeout_add(300, shoot)
Gtk.main()
