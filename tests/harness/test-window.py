#!/usr/bin/python3
# SPDX-License-Identifier: GPL-3.0-or-later
# A tiny GTK 4 window for testing the harness: a label, an entry, a switch
# and two buttons. "Apply" copies the entry's text into the label; the
# icon-only button is named by its tooltip. The menu button "Choices" opens
# a popover with a list of twelve buttons that scrolls (it shows the first
# few) and, far below it, the menu button "More", whose own popover holds
# "Deep". Prints
# what happens on stdout.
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
    choices = Gtk.MenuButton(label="Choices", halign=Gtk.Align.START)
    listing = Gtk.Box(orientation=Gtk.Orientation.VERTICAL, spacing=4)
    for i in range(1, 13):
        item = Gtk.Button(label="Choice %d" % i)
        item.connect("clicked", lambda b: print("chose", b.get_label(), flush=True))
        listing.append(item)
    scroll = Gtk.ScrolledWindow(hscrollbar_policy=Gtk.PolicyType.NEVER, min_content_height=120,
                                max_content_height=120, propagate_natural_width=True)
    scroll.set_child(listing)
    deep = Gtk.Button(label="Deep")
    deep.connect("clicked", lambda b: print("chose", b.get_label(), flush=True))
    # Far below the list, so that the popover reaches past the list's view.
    more = Gtk.MenuButton(label="More", popover=Gtk.Popover(child=deep), margin_top=200)
    inside = Gtk.Box(orientation=Gtk.Orientation.VERTICAL, spacing=8)
    inside.append(scroll)
    inside.append(more)
    choices.set_popover(Gtk.Popover(child=inside))
    for w in (label, entry, switch, apply, refresh, choices):
        box.append(w)
    win.set_child(box)
    win.present()


app = Gtk.Application(application_id="io.github.torvia.HarnessTestWindow")
app.connect("activate", on_activate)
sys.exit(app.run([sys.argv[0]]))
