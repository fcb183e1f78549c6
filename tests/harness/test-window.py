#!/usr/bin/python3
# SPDX-License-Identifier: GPL-3.0-or-later
# A tiny GTK 4 window for testing the harness: a label, an entry, a switch
# and two buttons. "Apply" copies the entry's text into the label; the
# icon-only button is named by its tooltip. Prints what happens on stdout.
import sys
import gi
gi.require_version("Gtk", "4.0")
from gi.repository import GLib, Gtk

GLib.set_prgname("harness-test-window")
GLib.set_application_name("Harness Test Window")


def on_activate(app):
    win = Gtk.ApplicationWindow(application=app, title="Harness Test Window")
    win.set_default_size(480, 300)
    box = Gtk.Box(orientation=Gtk.Orientation.VERTICAL, spacing=12)
    box.set_margin_top(24)
    box.set_margin_bottom(24)
    box.set_margin_start(24)
    box.set_margin_end(24)
    label = Gtk.Label(label="Nothing applied")
    entry = Gtk.Entry()
    entry.update_property([Gtk.AccessibleProperty.LABEL], ["Theme name"])
    switch = Gtk.Switch(halign=Gtk.Align.START)
    switch.update_property([Gtk.AccessibleProperty.LABEL], ["Dark mode"])
    apply = Gtk.Button(label="Apply")
    refresh = Gtk.Button(icon_name="view-refresh-symbolic", tooltip_text="Refresh")
    refresh.update_property([Gtk.AccessibleProperty.LABEL], ["Refresh"])

    def on_apply(_button):
        label.set_text("Applied " + entry.get_text())
        print("applied", entry.get_text(), flush=True)

    apply.connect("clicked", on_apply)
    refresh.connect("clicked", lambda _b: print("refreshed", flush=True))
    switch.connect("notify::active", lambda s, _p: print("dark", s.get_active(), flush=True))
    for w in (label, entry, switch, apply, refresh):
        box.append(w)
    win.set_child(box)
    win.present()


app = Gtk.Application(application_id="io.github.torvia.HarnessTestWindow")
app.connect("activate", on_activate)
sys.exit(app.run([sys.argv[0]]))
