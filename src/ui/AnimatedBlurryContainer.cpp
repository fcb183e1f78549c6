// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/AnimatedBlurryContainer.hpp"

#include "ui/AnimatedBox.hpp"
#include "ui/Palette.hpp"

#include <gtk/gtk.h>
#include <gtkmm/snapshot.h>

#include <vector>

namespace torvia {

AnimatedBlurryContainer::AnimatedBlurryContainer(Gtk::Widget* child, std::optional<double> blur, bool additiveTint)
    : Glib::ObjectBase("TorviaAnimatedBlurryContainer"), blur_(blur.value_or(5.0)), additive_(additiveTint),
      base_(ui::paletteColor("bg").value_or(0xFF353535)), tint_(ui::withOpacity(base_, 0.95)) {
    setChild(child);
}

// What lies under the control, drawn again in the control's own coordinates:
// the window's background ("bg"); inside a pop-up surface (a menu, a
// tooltip), what the surface it pops up from shows under it; then, from the
// outermost container inwards, every sibling that its container draws before
// the branch holding this control (a stack's other pages apart). Their
// drawings are the ones the toolkit has just made and keeps, so this costs a
// reference each, not a second drawing.
void AnimatedBlurryContainer::appendBackdrop(GtkSnapshot* s, const graphene_rect_t& bounds) {
    GdkRGBA base = ui::toGdk(base_);
    gtk_snapshot_append_color(s, &base, &bounds);
    GtkWidget* self = GTK_WIDGET(gobj());
    std::vector<GtkWidget*> branch;
    for (GtkWidget* c = self; gtk_widget_get_parent(c) && !GTK_IS_NATIVE(c); c = gtk_widget_get_parent(c))
        branch.push_back(c);
    appendUnderPopup(s);
    // NOLINTNEXTLINE(modernize-loop-convert): the iterator is compared with siblings below
    for (auto it = branch.rbegin(); it != branch.rend(); ++it) {
        GtkWidget* parent = gtk_widget_get_parent(*it);
        // A stack shows one of its pages: the others (the page a pushed page
        // covers, still drawn while the two cross-fade) are not under it,
        // and a backdrop taken then would keep showing them.
        if (GTK_IS_STACK(parent)) continue;
        graphene_point_t zero = GRAPHENE_POINT_INIT(0, 0), origin;
        if (!gtk_widget_compute_point(parent, self, &zero, &origin)) continue;
        gtk_snapshot_save(s);
        gtk_snapshot_translate(s, &origin);
        for (GtkWidget* sib = gtk_widget_get_first_child(parent); sib && sib != *it;
             sib = gtk_widget_get_next_sibling(sib)) {
            if (!gtk_widget_get_mapped(sib) || GTK_IS_NATIVE(sib)) continue;
            gtk_widget_snapshot_child(parent, sib, s);
        }
        gtk_snapshot_restore(s);
    }
}

// A pop-up surface lies over the surface it pops up from, at the position
// the display gave it: that surface's content is drawn at the same place.
void AnimatedBlurryContainer::appendUnderPopup(GtkSnapshot* s) {
    GtkWidget* self = GTK_WIDGET(gobj());
    GtkNative* native = gtk_widget_get_native(self);
    if (!native || GTK_IS_ROOT(native)) return;
    GdkSurface* surface = gtk_native_get_surface(native);
    GtkWidget* anchor = gtk_widget_get_parent(GTK_WIDGET(native));
    if (!surface || !GDK_IS_POPUP(surface) || !anchor) return;
    GtkNative* below = gtk_widget_get_native(anchor);
    if (!below || gdk_popup_get_parent(GDK_POPUP(surface)) != gtk_native_get_surface(below)) return;
    // Widget origins within their surfaces, and this control within its
    // pop-up.
    double nx = 0, ny = 0, bx = 0, by = 0;
    gtk_native_get_surface_transform(native, &nx, &ny);
    gtk_native_get_surface_transform(below, &bx, &by);
    graphene_point_t zero = GRAPHENE_POINT_INIT(0, 0), inPopup;
    if (!gtk_widget_compute_point(self, GTK_WIDGET(native), &zero, &inPopup)) return;
    graphene_point_t shift =
        GRAPHENE_POINT_INIT(float(-(gdk_popup_get_position_x(GDK_POPUP(surface)) + nx - bx + inPopup.x)),
                            float(-(gdk_popup_get_position_y(GDK_POPUP(surface)) + ny - by + inPopup.y)));
    gtk_snapshot_save(s);
    gtk_snapshot_translate(s, &shift);
    GtkWidget* host = GTK_WIDGET(below);
    for (GtkWidget* c = gtk_widget_get_first_child(host); c; c = gtk_widget_get_next_sibling(c)) {
        if (!gtk_widget_get_mapped(c) || GTK_IS_NATIVE(c)) continue;
        gtk_widget_snapshot_child(host, c, s);
    }
    gtk_snapshot_restore(s);
}

void AnimatedBlurryContainer::snapshot_vfunc(const Glib::RefPtr<Gtk::Snapshot>& snap) {
    GtkSnapshot* s = snap->gobj();
    double w = get_width(), h = get_height();
    bool clip = clipRadius_ > 0;
    GskRoundedRect outline = ui::roundedRect(0, 0, w, h, clipRadius_);
    if (clip) gtk_snapshot_push_rounded_clip(s, &outline);
    if (blur_ > 0) {
        graphene_rect_t bounds = GRAPHENE_RECT_INIT(0, 0, float(w), float(h));
        GdkRGBA tint = ui::toGdk(tint_);
        gtk_snapshot_push_clip(s, &bounds);
        gtk_snapshot_push_blend(s, additive_ ? GSK_BLEND_MODE_SCREEN : GSK_BLEND_MODE_LUMINOSITY);
        // Bottom: what lies under the surface, blurred (sigma blur_; the
        // toolkit's radius is twice the sigma). Clipped before the blur, so
        // nothing beyond the edges takes part (decal edges).
        gtk_snapshot_push_blur(s, 2 * blur_);
        gtk_snapshot_push_clip(s, &bounds);
        appendBackdrop(s, bounds);
        gtk_snapshot_pop(s);
        gtk_snapshot_pop(s);
        gtk_snapshot_pop(s);
        // Top: the tint.
        gtk_snapshot_append_color(s, &tint, &bounds);
        gtk_snapshot_pop(s);
        gtk_snapshot_pop(s);
    }
    if (child_) snapshot_child(*child_, snap);
    if (clip) gtk_snapshot_pop(s);
}

} // namespace torvia
