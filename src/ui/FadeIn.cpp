// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/FadeIn.hpp"

#include "core/ThemeDt.hpp"

#include <gtkmm/snapshot.h>

namespace torvia::ui {

FadeIn::FadeIn(Gtk::Widget* child, bool fade) : Glib::ObjectBase("TorviaFadeIn") {
    setChild(child);
    if (!fade) return;
    // Once only: a holder kept across a rebuild is mapped again without a
    // second fade.
    signal_map().connect([this] {
        if (faded_) return;
        faded_ = true;
        anim_.start(ThemeDt::d, [this](double t) {
            opacity_ = t;
            queue_draw();
        });
    });
}

void FadeIn::snapshot_vfunc(const Glib::RefPtr<Gtk::Snapshot>& snap) {
    if (!child_) return;
    gtk_snapshot_push_opacity(snap->gobj(), opacity_);
    snapshot_child(*child_, snap);
    gtk_snapshot_pop(snap->gobj());
}

} // namespace torvia::ui
