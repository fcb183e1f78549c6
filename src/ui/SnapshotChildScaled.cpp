// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/SnapshotChildScaled.hpp"

#include <gtk/gtk.h>

namespace torvia::ui {

void snapshotChildScaled(Gtk::Widget& parent, Gtk::Widget& child, const Glib::RefPtr<Gtk::Snapshot>& snap, double sx,
                         double sy, double opacity, double blur) {
    GtkSnapshot* s = snap->gobj();
    gtk_snapshot_save(s);
    float cx = parent.get_width() / 2.f, cy = parent.get_height() / 2.f;
    graphene_point_t c = GRAPHENE_POINT_INIT(cx, cy), back = GRAPHENE_POINT_INIT(-cx, -cy);
    // Translating to the centre, scaling, then translating back scales about the parent's centre:
    // with a 200×100 parent and sx = sy = 0.5, the child's corner (0, 0) lands at (50, 25).
    gtk_snapshot_translate(s, &c);
    gtk_snapshot_scale(s, float(sx), float(sy));
    gtk_snapshot_translate(s, &back);
    gtk_snapshot_push_opacity(s, opacity);
    if (blur > 0.01) gtk_snapshot_push_blur(s, blur);
    gtk_widget_snapshot_child(parent.gobj(), child.gobj(), s);
    // The pops mirror the pushes in reverse order, blur first and then opacity; restore then drops
    // the transform.
    if (blur > 0.01) gtk_snapshot_pop(s);
    gtk_snapshot_pop(s);
    gtk_snapshot_restore(s);
}

} // namespace torvia::ui
