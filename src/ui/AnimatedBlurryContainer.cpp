#include "ui/AnimatedBlurryContainer.hpp"

#include "ui/AnimatedBox.hpp"

#include <gtk/gtk.h>

namespace torvia {

AnimatedBlurryContainer::AnimatedBlurryContainer(Gtk::Widget* child, std::optional<double> blur, bool additiveTint)
    : Glib::ObjectBase("TorviaAnimatedBlurryContainer"), blur_(blur.value_or(5.0)), additive_(additiveTint) {
    setChild(child);
}

void AnimatedBlurryContainer::snapshot_vfunc(const Glib::RefPtr<Gtk::Snapshot>& snap) {
    GtkSnapshot* s = snap->gobj();
    double w = get_width(), h = get_height();
    bool clip = clipRadius_ > 0;
    GskRoundedRect outline = ui::roundedRect(0, 0, w, h, clipRadius_);
    if (clip) gtk_snapshot_push_rounded_clip(s, &outline);
    if (blur_ > 0) {
        graphene_rect_t bounds = GRAPHENE_RECT_INIT(0, 0, float(w), float(h));
        Color bg = ui::paletteColor("bg").value_or(0xFF353535);
        GdkRGBA tint = ui::toGdk(ui::withOpacity(bg, 0.95));
        // Decal edges: nothing outside the bounds takes part in the blur.
        gtk_snapshot_push_clip(s, &bounds);
        gtk_snapshot_push_blend(s, additive_ ? GSK_BLEND_MODE_SCREEN : GSK_BLEND_MODE_LUMINOSITY);
        // Bottom: the blurred layer.
        gtk_snapshot_push_blur(s, blur_);
        gtk_snapshot_append_color(s, &tint, &bounds);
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
