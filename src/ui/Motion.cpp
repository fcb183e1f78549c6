// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/Motion.hpp"

#include "core/Easing.hpp"

#include <gtk/gtk.h>

#include <algorithm>
#include <cmath>

namespace torvia {

namespace curves {

// Forwards to cubicBezier, so each named curve below is just its pair of control points.
double bezier(double x1, double y1, double x2, double y2, double t) { return cubicBezier(x1, y1, x2, y2, t); }

// Clamped, so a progress past the ends still lands on 0 or 1.
double linear(double t) { return std::clamp(t, 0.0, 1.0); }
double easeOut(double t) { return bezier(0.25, 0.1, 0.25, 1.0, t); }
double easeOutCubic(double t) { return bezier(0.215, 0.61, 0.355, 1.0, t); }
double easeOutExpoBezier(double t) { return bezier(0.19, 1.0, 0.22, 1.0, t); }
double emphasizedInOut(double t) {
    // Slow start, quick middle, long gentle landing.
    if (t <= 0) return 0;
    if (t >= 1) return 1;
    // The first sixth of the time covers the first 0.4 of the value. Just below t = 0.166666 this
    // gives about 1 × 0.4 = 0.4, and the second piece starts at 0.4 + 0.6 × 0 = 0.4, so the two
    // pieces meet. Because 0.833334 = 1 − 0.166666, t = 1 maps to 1.
    if (t < 0.166666) return bezier(0.05, 0, 0.133333, 0.06, t / 0.166666) * 0.4;
    return 0.4 + 0.6 * bezier(0.208333, 0.82, 0.25, 1, (t - 0.166666) / 0.833334);
}

} // namespace curves

namespace {

// Times are in milliseconds. A start of −1 means no frame has been seen yet, so the clock starts
// on the first frame rather than at the call.
struct AnimData {
    unsigned delay, duration;
    std::function<double(double)> curve;
    std::function<void(double)> apply;
    gint64 start = -1;
};

// Each frame holds curve(0) until the delay has passed, then runs from 0 to 1 over the duration.
// For example, with delay 100 and duration 200, a frame 200 ms after the first gets t = (200 −
// 100) / 200 = 0.5. A zero duration jumps to 1 and ends on the first frame past the delay.
gboolean animTick(GtkWidget*, GdkFrameClock* clock, gpointer data) {
    auto* a = static_cast<AnimData*>(data);
    gint64 now = gdk_frame_clock_get_frame_time(clock);
    if (a->start < 0) a->start = now;
    double ms = (now - a->start) / 1000.0;
    if (ms < a->delay) {
        a->apply(a->curve(0));
        return G_SOURCE_CONTINUE;
    }
    double t = a->duration == 0 ? 1.0 : std::min(1.0, (ms - a->delay) / a->duration);
    a->apply(a->curve(t));
    return t < 1.0 ? G_SOURCE_CONTINUE : G_SOURCE_REMOVE;
}

// Given to GTK as the destroy notify, so the data is freed whenever the tick goes, whether it
// finished itself or was removed with the widget.
void animFree(gpointer data) { delete static_cast<AnimData*>(data); }

} // namespace

guint animate(Gtk::Widget& w, unsigned delayMs, unsigned durationMs, std::function<double(double)> curve,
              std::function<void(double)> apply) {
    auto* a = new AnimData{delayMs, durationMs, std::move(curve), std::move(apply)};
    // Applied once before any frame, so the widget shows its starting state right away instead of
    // flashing its final look.
    a->apply(a->curve(0));
    return gtk_widget_add_tick_callback(w.gobj(), &animTick, a, &animFree);
}

namespace {
// Holds the Tween by raw pointer, so the Tween must outlive its tick or call stop() first.
struct TweenTick {
    Tween* self;
    std::function<void()> onFrame;
};
} // namespace

// The removal frees the TweenTick through its destroy notify. value_ stays wherever the last frame
// left it.
void Tween::stop(Gtk::Widget& owner) {
    if (tick_) gtk_widget_remove_tick_callback(owner.gobj(), tick_);
    tick_ = 0;
}

void Tween::retarget(Gtk::Widget& owner, double target, unsigned durationMs, std::function<double(double)> curve,
                     std::function<void()> onFrame) {
    // Retargeting to the value already being approached, or already reached, keeps the running
    // curve instead of restarting it. This lets callers retarget on every frame.
    if (target == to_ && (tick_ || value_ == target)) return;
    stop(owner);
    // Starting from the current value lets a retarget in mid-flight continue smoothly from what is
    // shown.
    from_ = value_;
    to_ = target;
    duration_ = durationMs;
    curve_ = std::move(curve);
    start_ = -1;
    // An unmapped widget gets no frame ticks, so it jumps at once, as a zero duration does, and
    // onFrame still runs once.
    if (durationMs == 0 || !owner.get_mapped()) {
        value_ = target;
        if (onFrame) onFrame();
        return;
    }
    auto* data = new TweenTick{this, std::move(onFrame)};
    tick_ = gtk_widget_add_tick_callback(
        owner.gobj(),
        [](GtkWidget*, GdkFrameClock* clock, gpointer p) -> gboolean {
            auto* d = static_cast<TweenTick*>(p);
            Tween* tw = d->self;
            gint64 now = gdk_frame_clock_get_frame_time(clock);
            if (tw->start_ < 0) tw->start_ = now;
            // duration_ is never 0 here, because of the check above. For example, after 150 ms of
            // 300, t = 0.5 and the value is from + (to − from) × curve(0.5).
            double t = std::min(1.0, (now - tw->start_) / 1000.0 / tw->duration_);
            tw->value_ = tw->from_ + (tw->to_ - tw->from_) * tw->curve_(t);
            if (d->onFrame) d->onFrame();
            if (t >= 1.0) {
                // Cleared before the removal so that a later stop() does not remove an id that no
                // longer exists.
                tw->tick_ = 0;
                return G_SOURCE_REMOVE;
            }
            return G_SOURCE_CONTINUE;
        },
        data, [](gpointer p) { delete static_cast<TweenTick*>(p); });
}

// ---- Shift ----

Shift::Shift(Gtk::Widget& child) : Glib::ObjectBase("TorviaShift"), child_(&child) {
    child.set_parent(*this);
    // A managed container goes away in its dispose, before its destructor.
    signal_destroy().connect([this] {
        // Unparents during dispose and nulls child_, so the destructor does not unparent a second
        // time.
        if (child_) child_->unparent();
        child_ = nullptr;
    });
}

Shift::~Shift() {
    if (child_) child_->unparent();
}

void Shift::setOffset(double dx, double dy) {
    // An unchanged offset queues no new allocation.
    if (dx == dx_ && dy == dy_) return;
    dx_ = dx;
    dy_ = dy;
    // Only the allocation is redone: the offset never changes the measured size.
    queue_allocate();
}

Gtk::SizeRequestMode Shift::get_request_mode_vfunc() const {
    return child_ ? child_->get_request_mode() : Gtk::SizeRequestMode::CONSTANT_SIZE;
}

// Passes the child's measurement straight through, so the offset leaves the layout untouched.
// Without a child the size is 0.
void Shift::measure_vfunc(Gtk::Orientation o, int for_size, int& min, int& nat, int& min_b, int& nat_b) const {
    if (!child_) {
        min = nat = 0;
        min_b = nat_b = -1;
        return;
    }
    child_->measure(o, for_size, min, nat, min_b, nat_b);
}

void Shift::size_allocate_vfunc(int width, int height, int baseline) {
    if (!child_) return;
    graphene_point_t p = GRAPHENE_POINT_INIT(static_cast<float>(dx_), static_cast<float>(dy_));
    // The child gets the whole area, drawn translated by the offset, so it can show outside the
    // container's bounds.
    gtk_widget_allocate(child_->gobj(), width, height, baseline, gsk_transform_translate(nullptr, &p));
}

// ---- FreeLayout ----

FreeLayout::FreeLayout() : Glib::ObjectBase("TorviaFreeLayout") {
    signal_destroy().connect([this] { removeAll(); });
}

// Harmless after the dispose handler, because items_ is already empty by then.
FreeLayout::~FreeLayout() { removeAll(); }

void FreeLayout::put(Gtk::Widget& child, Placer placer) {
    child.set_parent(*this);
    items_.push_back({&child, std::move(placer)});
    queue_allocate();
}

void FreeLayout::removeAll() {
    // Moving the list out first leaves items_ empty before any unparent runs, so a repeated call
    // finds nothing to do.
    auto items = std::move(items_);
    items_.clear();
    for (auto& it : items) it.w->unparent();
}

// Always reports 0, so the container takes whatever size its parent gives and its children never
// affect it.
void FreeLayout::measure_vfunc(Gtk::Orientation, int, int& min, int& nat, int& min_b, int& nat_b) const {
    min = 0;
    nat = 0;
    min_b = nat_b = -1;
}

// The size is recorded and onAllocate runs before any placer, so placers can use what it sets up.
void FreeLayout::size_allocate_vfunc(int width, int height, int) {
    w_ = width;
    h_ = height;
    if (onAllocate) onAllocate(width, height);
    for (auto& it : items_) {
        int mw, nw, mh, nh, b1, b2;
        it.w->measure(Gtk::Orientation::HORIZONTAL, -1, mw, nw, b1, b2);
        // The horizontal measure was made for any height (−1), so the natural width, clamped to at
        // least 0, serves as the width for the height query.
        it.w->measure(Gtk::Orientation::VERTICAL, std::max(nw, 0), mh, nh, b1, b2);
        Rect r = it.place(width, height, nw, nh);
        // The placer's rectangle is only a wish: if it asks for width 50 but the child needs at
        // least 80, the child gets 80. The height is then measured again for that final width.
        int w = std::max(r.w, mw);
        int hmin, hnat;
        it.w->measure(Gtk::Orientation::VERTICAL, w, hmin, hnat, b1, b2);
        int h = std::max(r.h, hmin);
        graphene_point_t p = GRAPHENE_POINT_INIT(static_cast<float>(r.x), static_cast<float>(r.y));
        gtk_widget_allocate(it.w->gobj(), w, h, -1, gsk_transform_translate(nullptr, &p));
    }
}

} // namespace torvia
