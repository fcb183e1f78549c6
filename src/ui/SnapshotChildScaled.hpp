// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <gtkmm/snapshot.h>
#include <gtkmm/widget.h>

namespace torvia::ui {

// Draws parent's child scaled by (sx, sy) about the parent's centre, at that
// opacity and, when blur is above 0, blurred by that radius in pixels: the
// pop-in of messages and pictures.
void snapshotChildScaled(Gtk::Widget& parent, Gtk::Widget& child, const Glib::RefPtr<Gtk::Snapshot>& snap, double sx,
                         double sy, double opacity, double blur = 0);

} // namespace torvia::ui
