// SPDX-License-Identifier: GPL-3.0-or-later
#include "maintenance/effects/AppearEffect.hpp"

namespace torvia {

AppearEffect::AppearEffect(Gtk::Widget* child) : Glib::ObjectBase("TorviaAppearEffect") {
    setChild(child);
    signal_map().connect([this] { play(); });
}

void AppearEffect::play() {
    if (played_) return;
    played_ = true;
    fade_.start(fadeMs, [this](double t) { opacity_ = t; queue_draw(); }, [](double t) { return t; });
    sharpen_.start(blurMs, [this](double t) { blur_ = 60 * (1 - t); queue_draw(); }, ui::exponentialEaseOut);
    shrink_.start(scaleMs, [this](double t) { scale_ = 1.5 - 0.5 * t; queue_draw(); }, ui::exponentialEaseOut);
}

void AppearEffect::snapshot_vfunc(const Glib::RefPtr<Gtk::Snapshot>& snap) {
    if (!child_) return;
    GtkSnapshot* s = snap->gobj();
    gtk_snapshot_save(s);
    float cx = get_width() / 2.f, cy = get_height() / 2.f;
    graphene_point_t c = GRAPHENE_POINT_INIT(cx, cy), back = GRAPHENE_POINT_INIT(-cx, -cy);
    gtk_snapshot_translate(s, &c);
    gtk_snapshot_scale(s, float(scale_), float(scale_));
    gtk_snapshot_translate(s, &back);
    gtk_snapshot_push_opacity(s, opacity_);
    if (blur_ > 0.01) gtk_snapshot_push_blur(s, blur_);
    snapshot_child(*child_, snap);
    if (blur_ > 0.01) gtk_snapshot_pop(s);
    gtk_snapshot_pop(s);
    gtk_snapshot_restore(s);
}

} // namespace torvia
