// SPDX-License-Identifier: GPL-3.0-or-later
#include "maintenance/effects/AppearEffect.hpp"
#include "core/Easing.hpp"
#include "ui/Animator.hpp"
#include "ui/SnapshotChildScaled.hpp"

#include <gtkmm/snapshot.h>

namespace torvia {

AppearEffect::AppearEffect(Gtk::Widget* child) : Glib::ObjectBase("TorviaAppearEffect") {
    setChild(child);
    // Map can come again when the page is shown anew; play() runs the effect only the first time.
    signal_map().connect([this] { play(); });
}

void AppearEffect::play() {
    if (played_) return;
    played_ = true;
    fade_.start(
        fadeMs,
        [this](double t) {
            opacity_ = t;
            queue_draw();
        },
        [](double t) { return t; });
    sharpen_.start(
        blurMs,
        [this](double t) {
            // As t goes from 0 to 1, blur falls from 60 to 0 and scale below goes from 1.5 to 1;
            // at t = 0.5 the blur is 30 and the scale 1.25.
            blur_ = 60 * (1 - t);
            queue_draw();
        },
        exponentialEaseOut);
    shrink_.start(
        scaleMs,
        [this](double t) {
            scale_ = 1.5 - 0.5 * t;
            queue_draw();
        },
        exponentialEaseOut);
}

void AppearEffect::snapshot_vfunc(const Glib::RefPtr<Gtk::Snapshot>& snap) {
    // Without a child nothing is drawn.
    if (child_) ui::snapshotChildScaled(*this, *child_, snap, scale_, scale_, opacity_, blur_);
}

} // namespace torvia
