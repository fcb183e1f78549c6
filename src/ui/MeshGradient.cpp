// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/MeshGradient.hpp"

#include "ui/AnimatedBox.hpp"
#include "ui/Palette.hpp"

#include <gtkmm/snapshot.h>

#include <cmath>

namespace torvia {

namespace {
constexpr gint64 frameUs = 50'000; // about 20 redraws a second
}

MeshGradient::MeshGradient(std::array<Color, 4> colours, double radius)
    : Glib::ObjectBase("TorviaMeshGradient"), colours_(colours), radius_(radius) {
    set_name("meshGradient");
    // The tick runs only while the widget is mapped: mapping starts it through updateTicking,
    // unmapping removes it.
    signal_map().connect([this] { updateTicking(); });
    signal_unmap().connect([this] {
        if (tick_) remove_tick_callback(tick_), tick_ = 0;
    });
}

MeshGradient::~MeshGradient() {
    // The tick carries this raw pointer, so it is removed before the object goes, but only while
    // the underlying widget still exists.
    if (tick_ && gobj()) gtk_widget_remove_tick_callback(gobj(), tick_);
}

void MeshGradient::setColours(std::array<Color, 4> colours) {
    colours_ = colours;
    updateTicking();
    queue_draw();
}

void MeshGradient::updateTicking() {
    // Four equal colours draw a still picture, so no tick is kept then; the same holds while
    // unmapped.
    bool same = colours_[0] == colours_[1] && colours_[1] == colours_[2] && colours_[2] == colours_[3];
    if (same || !get_mapped()) {
        if (tick_) remove_tick_callback(tick_), tick_ = 0;
        return;
    }
    // Added once; further calls while a tick exists change nothing.
    if (!tick_) tick_ = gtk_widget_add_tick_callback(gobj(), &MeshGradient::onTick, this, nullptr);
}

gboolean MeshGradient::onTick(GtkWidget*, GdkFrameClock* clock, gpointer self) {
    auto* me = static_cast<MeshGradient*>(self);
    gint64 now = gdk_frame_clock_get_frame_time(clock);
    // The first frame only sets the reference time, so the phase does not jump by the whole
    // frame-clock time.
    if (me->lastUs_ == 0) me->lastUs_ = now;
    // Phase advances by the real elapsed seconds, but only once 50 ms have passed: with 16 ms
    // frames, the fourth frame at 64 ms adds 0.064 and redraws.
    if (now - me->lastUs_ >= frameUs) {
        me->phase_ += double(now - me->lastUs_) / 1e6;
        me->lastUs_ = now;
        me->queue_draw();
    }
    return G_SOURCE_CONTINUE;
}

std::pair<double, double> MeshGradient::spotCentre(int i, double t) {
    // Slow Lissajous paths, a different speed and offset for each spot.
    static const double speed[3] = {0.21, 0.17, 0.13};
    static const double offset[3] = {0.0, 2.1, 4.2};
    // Each centre stays between 0.08 and 0.92 of the size; spot 0 at t=0 has a=0, so x=0.5 and
    // y=0.92.
    double a = t * speed[i] + offset[i];
    double x = 0.5 + 0.42 * std::sin(a * 1.3 + i);
    double y = 0.5 + 0.42 * std::cos(a * 0.9 + 2 * i);
    return {x, y};
}

void MeshGradient::snapshot_vfunc(const Glib::RefPtr<Gtk::Snapshot>& snapshot) {
    GtkSnapshot* s = snapshot->gobj();
    float w = get_width(), h = get_height();
    if (w <= 0 || h <= 0) return;
    GskRoundedRect outline = ui::roundedRect(0, 0, w, h, radius_);
    gtk_snapshot_push_rounded_clip(s, &outline);
    graphene_rect_t all = GRAPHENE_RECT_INIT(0, 0, w, h);
    GdkRGBA base = ui::toGdk(colours_[0]);
    gtk_snapshot_append_color(s, &base, &all);
    // Each spot reaches three quarters of the longer side, so it spreads well across the widget.
    float r = std::max(w, h) * 0.75f;
    for (int i = 0; i < 3; ++i) {
        Color c = colours_[i + 1];
        // A spot in the base colour would not show against it and is skipped.
        if (c == colours_[0]) continue;
        auto [fx, fy] = spotCentre(i, phase_);
        graphene_point_t centre = GRAPHENE_POINT_INIT(float(fx * w), float(fy * h));
        // Full colour at the centre, 55% opacity at 0.45, and the same colour with its alpha byte
        // cleared at the edge, so it fades to nothing.
        GskColorStop stops[3];
        stops[0].offset = 0.0f;
        stops[0].color = ui::toGdk(c);
        stops[1].offset = 0.45f;
        stops[1].color = ui::toGdk(ui::withOpacity(c, 0.55));
        stops[2].offset = 1.0f;
        stops[2].color = ui::toGdk(c & 0x00FFFFFF);
        // The gradient fills the whole rectangle, its vertical radius 0.8 of the horizontal one.
        gtk_snapshot_append_radial_gradient(s, &all, &centre, r, r * 0.8f, 0.0f, 1.0f, stops, 3);
    }
    // The clip is popped before the child is drawn, so the child lies on top of the gradient and
    // is not clipped by it.
    gtk_snapshot_pop(s);
    if (child_) snapshot_child(*child_, snapshot);
}

} // namespace torvia
