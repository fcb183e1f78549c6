// SPDX-License-Identifier: GPL-3.0-or-later
#include "maintenance/effects/Drift.hpp"
#include "ui/Animator.hpp"

#include <gdkmm/frameclock.h>
#include <gtkmm/snapshot.h>

#include <algorithm>

namespace torvia {

Drift::Drift(Gtk::Widget* child) : Glib::ObjectBase("TorviaDrift") {
    setChild(child);
    tick_ = add_tick_callback([this](const Glib::RefPtr<Gdk::FrameClock>& clock) {
        // Frame times are in microseconds, so the offset from the first frame becomes
        // milliseconds; in instant mode the seek lands past every step. Returning false ends the
        // callback, and tick_ is cleared so the destructor does not remove it again.
        gint64 now = clock->get_frame_time();
        if (!firstFrame_) firstFrame_ = now;
        seek(ui::Animator::instant ? 1e12 : (now - firstFrame_) / 1000.0);
        if (finished_) tick_ = 0;
        return !finished_;
    });
}

Drift::~Drift() {
    // The toolkit drops the callback itself when the widget is already gone.
    if (tick_ && gobj() && GTK_IS_WIDGET(gobj())) remove_tick_callback(tick_);
}

Drift& Drift::step(What what, unsigned startMs, unsigned durationMs, double from, double to, Curve curve) {
    steps_.push_back({what, double(startMs), double(durationMs), from, to, std::move(curve)});
    // A stable sort keeps steps with equal starts in the order they were added, so in seek the
    // later one writes last; seeking at once gives each value its first step's from before any
    // frame comes.
    std::stable_sort(steps_.begin(), steps_.end(), [](const Step& a, const Step& b) { return a.start < b.start; });
    // Tests that ask for animations to end at once see the end of the line.
    seek(ui::Animator::instant ? 1e12 : 0);
    return *this;
}

double Drift::value(What what) const { return values_[int(what)]; }

void Drift::seek(double ms) {
    bool seen[3] = {false, false, false};
    bool done = true;
    for (const Step& s : steps_) {
        double& v = values_[int(s.what)];
        if (ms < s.start) {
            // The first step of a value sets it until it starts.
            if (!seen[int(s.what)]) v = s.from;
            seen[int(s.what)] = true;
            done = false;
            continue;
        }
        seen[int(s.what)] = true;
        // A zero duration jumps straight to the end; a step starting at 100 ms that lasts 200 ms,
        // sought to 200 ms, gives t = 0.5.
        double t = s.duration <= 0 ? 1 : std::min(1.0, (ms - s.start) / s.duration);
        if (t < 1) done = false;
        v = s.from + (s.to - s.from) * (s.curve ? s.curve(t) : t);
    }
    finished_ = done;
    queue_draw();
}

void Drift::snapshot_vfunc(const Glib::RefPtr<Gtk::Snapshot>& snap) {
    if (!child_) return;
    GtkSnapshot* s = snap->gobj();
    gtk_snapshot_save(s);
    // values_[1] and values_[2] are offsets as fractions of the widget's size, so 0.1 on a
    // 300-pixel width moves the child 30 pixels; values_[0] is the opacity, held to 0..1.
    graphene_point_t p = GRAPHENE_POINT_INIT(float(values_[1] * get_width()), float(values_[2] * get_height()));
    gtk_snapshot_translate(s, &p);
    gtk_snapshot_push_opacity(s, std::clamp(values_[0], 0.0, 1.0));
    snapshot_child(*child_, snap);
    gtk_snapshot_pop(s);
    gtk_snapshot_restore(s);
}

} // namespace torvia
