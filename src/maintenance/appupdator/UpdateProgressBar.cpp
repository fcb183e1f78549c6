// SPDX-License-Identifier: GPL-3.0-or-later
#include "maintenance/appupdator/UpdateProgressBar.hpp"

#include "ui/Accessible.hpp"
#include "ui/AnimatedBox.hpp"
#include "ui/Palette.hpp"

#include <gdkmm/frameclock.h>
#include <gtkmm/snapshot.h>

#include <algorithm>
#include <cmath>

namespace torvia {

UpdateProgressBar::UpdateProgressBar() : Glib::ObjectBase("TorviaUpdateProgressBar") {
    set_name("updateProgress");
    ui::setAccessibleLabel(*this, "Update progress");
}

UpdateProgressBar::~UpdateProgressBar() {
    // The toolkit drops the callback itself when the widget is already gone.
    if (sweep_ && gobj() && GTK_IS_WIDGET(gobj())) remove_tick_callback(sweep_);
}

void UpdateProgressBar::setFraction(double fraction) {
    // Removing the tick callback and zeroing the id ends any sweep, so indeterminate() turns false
    // and snapshot_vfunc draws the share again; the share is clamped, so 1.7 is drawn as 1.
    if (sweep_) remove_tick_callback(sweep_);
    sweep_ = 0;
    fraction_ = std::clamp(fraction, 0.0, 1.0);
    queue_draw();
}

void UpdateProgressBar::setIndeterminate() {
    // A second call during a sweep keeps the running callback and its start time. A zero
    // sweepStart_ means no frame has been seen yet, so the first tick records the frame time and
    // the segment starts at the left edge. Returning true keeps the callback, and each frame asks
    // for a redraw.
    if (sweep_) return;
    sweepStart_ = 0;
    sweep_ = add_tick_callback([this](const Glib::RefPtr<Gdk::FrameClock>& clock) {
        if (!sweepStart_) sweepStart_ = clock->get_frame_time();
        queue_draw();
        return true;
    });
}

void UpdateProgressBar::measure_vfunc(Gtk::Orientation o, int, int& min, int& nat, int& minB, int& natB) const {
    minB = natB = -1;
    // The bar asks for 10 pixels of height and no width of its own, and it has no baseline.
    min = nat = o == Gtk::Orientation::VERTICAL ? 10 : 0;
}

void UpdateProgressBar::snapshot_vfunc(const Glib::RefPtr<Gtk::Snapshot>& snap) {
    const double w = get_width(), h = get_height();
    if (w <= 0 || h <= 0) return;
    Color fg = ui::paletteColor("fg").value_or(0xFFFFFFFF);
    GtkSnapshot* s = snap->gobj();
    GskRoundedRect track = ui::roundedRect(0, 0, w, h, 10);
    // One clip with radius 10 rounds both the track and the fill; the pop at the end closes it.
    gtk_snapshot_push_rounded_clip(s, &track);
    GdkRGBA back = ui::toGdk(ui::withOpacity(fg, 0.2));
    graphene_rect_t all = GRAPHENE_RECT_INIT(0, 0, float(w), float(h));
    gtk_snapshot_append_color(s, &back, &all);
    // The share is a fill from the left edge, for example 300 pixels wide at 0.4 gives 120.
    double x = 0, len = w * fraction_;
    if (sweep_) {
        // A third of the bar travels across once every 1.5 seconds.
        auto clock = get_frame_clock();
        // Frame times are in microseconds, so the phase t runs from 0 to 1 every 1.5 seconds. With
        // w 300 and len 100, t 0 gives x -100 (hidden to the left), t 0.5 gives x 100, and t near
        // 1 gives x near 300; the clip hides the overhang.
        double t = clock && sweepStart_ ? std::fmod((clock->get_frame_time() - sweepStart_) / 1.5e6, 1.0) : 0;
        len = w / 3;
        x = -len + t * (w + len);
    }
    GdkRGBA front = ui::toGdk(fg);
    graphene_rect_t part = GRAPHENE_RECT_INIT(float(x), 0, float(len), float(h));
    gtk_snapshot_append_color(s, &front, &part);
    gtk_snapshot_pop(s);
}

} // namespace torvia
