// SPDX-License-Identifier: GPL-3.0-or-later
#include "maintenance/nverspage/ReleaseCard.hpp"

#include "core/Easing.hpp"
#include "maintenance/nverspage/FeaturePicture.hpp"
#include "ui/AnimatedBox.hpp"
#include "ui/Palette.hpp"

#include <gtkmm/snapshot.h>

namespace torvia {

// Hidden overflow keeps the child from drawing outside the card. The rounded corners come from the
// clip pushed in snapshot_vfunc.
ReleaseCard::ReleaseCard(Gtk::Widget* child) : Glib::ObjectBase("TorviaReleaseCard") {
    set_name("release-card");
    setChild(child);
    set_overflow(Gtk::Overflow::HIDDEN);
}

Gtk::Widget* ReleaseCard::picture(const std::string& address) { return Gtk::make_managed<FeaturePicture>(address); }

// The animation always starts from the current share_, so a change that interrupts a running one
// continues from where it stands, for example from 0.4 back to 0. Without animation, any running
// change is stopped first so it cannot overwrite the value set here.
void ReleaseCard::setPlain(bool plain, bool animate) {
    double from = share_, to = plain ? 1 : 0;
    if (!animate) {
        change_.stop();
        share_ = to;
        queue_draw();
        return;
    }
    change_.start(
        1000,
        [this, from, to](double t) {
            share_ = from + (to - from) * t;
            queue_draw();
        },
        &easeOut);
}

void ReleaseCard::measure_vfunc(Gtk::Orientation o, int, int& min, int& nat, int& minB, int& natB) const {
    minB = natB = -1;
    // The card asks for its fixed 600 by 407 whatever the child wants, and it reports no baseline.
    min = nat = o == Gtk::Orientation::HORIZONTAL ? width : height;
    if (child_) {
        int cmin = 0, cnat = 0, a = -1, b = -1;
        child_->measure(o, -1, cmin, cnat, a, b);
    }
}

void ReleaseCard::snapshot_vfunc(const Glib::RefPtr<Gtk::Snapshot>& snap) {
    const double w = get_width(), h = get_height();
    GtkSnapshot* s = snap->gobj();
    GskRoundedRect clip = ui::roundedRect(0, 0, w, h, 10);
    gtk_snapshot_push_rounded_clip(s, &clip);
    graphene_rect_t all = GRAPHENE_RECT_INIT(0, 0, float(w), float(h));
    // When the palette has no "altbg", a fixed fallback colour is used.
    GdkRGBA alt = ui::toGdk(ui::paletteColor("altbg").value_or(0xFF2A2A2A));
    gtk_snapshot_append_color(s, &alt, &all);
    // The gradient is drawn only while share_ is above 0, at opacity share_, over the "altbg"
    // fill. On a 600 by 407 card the radius is 3 × 407 = 1221, so the last stop at 0.8 lies well
    // past the far corner.
    if (share_ > 0) {
        // From the top-left corner, three times the shorter side.
        gtk_snapshot_push_opacity(s, share_);
        float r = float(3 * std::min(w, h));
        graphene_point_t centre = GRAPHENE_POINT_INIT(0, 0);
        GskColorStop stops[] = {{0.01f, {1, 1, 1, 1}}, {0.2f, {0.129f, 0.588f, 0.953f, 1}}, {0.8f, {0, 0, 0, 1}}};
        gtk_snapshot_append_radial_gradient(s, &all, &centre, r, r, 0, 1, stops, 3);
        gtk_snapshot_pop(s);
    }
    // The child is drawn inside the rounded clip, so the final pop must stay after it.
    if (child_) snapshot_child(*child_, snap);
    gtk_snapshot_pop(s);
}

} // namespace torvia
