#!/usr/bin/python3
# SPDX-License-Identifier: GPL-3.0-or-later
# A plain GTK program, as any program on the desktop: a window holding a
# "suggested-action" button. It draws itself once and saves what it drew:
#   gtk_window_colour.py 4|3 OUT.png
# GTK 4 saves the window's rendering; GTK 3 draws the window offscreen.
# Prints "window X Y" and "button X Y W H" (the button's place) on stdout.
import sys

import gi

version = sys.argv[1]
out = sys.argv[2]
gi.require_version("Gtk", "4.0" if version == "4" else "3.0")
from gi.repository import GLib, Gtk  # noqa: E402

W, H = 240, 160


def report(button, win):
    ok, bounds = button.compute_bounds(win) if version == "4" else (True, None)
    if version == "4":
        print("button", int(bounds.get_x()), int(bounds.get_y()), int(bounds.get_width()), int(bounds.get_height()))
    else:
        a = button.get_allocation()
        print("button", a.x, a.y, a.width, a.height)
    sys.stdout.flush()


def gtk4():
    win = Gtk.Window(title="Plain GTK 4")
    win.set_default_size(W, H)
    button = Gtk.Button(label="Go")
    button.add_css_class("suggested-action")
    button.set_halign(Gtk.Align.CENTER)
    button.set_valign(Gtk.Align.CENTER)
    win.set_child(button)
    loop = GLib.MainLoop()

    def shoot():
        w, h = win.get_width(), win.get_height()
        if w <= 0:
            return True
        paintable = Gtk.WidgetPaintable.new(win)
        snap = Gtk.Snapshot()
        paintable.snapshot(snap, w, h)
        node = snap.to_node()
        texture = win.get_native().get_renderer().render_texture(node, None)
        texture.save_to_png(out)
        report(button, win)
        loop.quit()
        return False

    win.present()
    GLib.timeout_add(300, shoot)
    loop.run()


def gtk3():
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
        report(button, win)
        Gtk.main_quit()
        return False

    GLib.timeout_add(300, shoot)
    Gtk.main()


gtk4() if version == "4" else gtk3()
