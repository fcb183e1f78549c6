// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/AnimatedBox.hpp"

#include "core/ThemeDt.hpp"
#include "ui/Palette.hpp"

#include <gtk/gtk.h>
#include <gtkmm/snapshot.h>

#include <algorithm>
#include <cmath>

namespace torvia::ui {

// Negative sizes become 0, and the radius is kept between 0 and half the shorter side. Example: w
// 100, h 30, r 20 gives a radius of 15.
GskRoundedRect roundedRect(double x, double y, double w, double h, double r) {
    GskRoundedRect rr;
    graphene_rect_t b = GRAPHENE_RECT_INIT(float(x), float(y), float(std::max(0.0, w)), float(std::max(0.0, h)));
    float rad = float(std::max(0.0, std::min(r, std::min(w, h) / 2)));
    gsk_rounded_rect_init_from_rect(&rr, &b, rad);
    return rr;
}

AnimatedBox::AnimatedBox(const BoxStyle& style, std::optional<unsigned> durationMs)
    : Glib::ObjectBase("TorviaAnimatedBox"), from_(style), to_(style), now_(style),
      duration_(durationMs.value_or(ThemeDt::d)) {
    set_overflow(Gtk::Overflow::VISIBLE);
    // On destroy, both animations stop and the child is unparented through setChild. The
    // destructor then finds child_ already null.
    destroyConn_ = signal_destroy().connect([this] {
        anim_.stop();
        colorAnim_.stop();
        setChild(nullptr);
    });
}

AnimatedBox::~AnimatedBox() {
    destroyConn_.disconnect();
    if (child_) child_->unparent();
    child_ = nullptr;
}

void AnimatedBox::setChild(Gtk::Widget* child) {
    // Setting the same child again is a no-op. Otherwise it would be unparented and parented
    // again.
    if (child_ == child) return;
    if (child_) child_->unparent();
    child_ = child;
    if (child_) child_->set_parent(*this);
    queue_resize();
}

namespace {
double lerpD(double a, double b, double t) { return a + (b - a) * t; }
std::optional<double> lerpO(const std::optional<double>& a, const std::optional<double>& b, double t) {
    // A target without a size ends the limit at once. A start without a size jumps straight to the
    // target.
    if (!b) return std::nullopt;
    if (!a) return b;
    return lerpD(*a, *b, t);
}
std::optional<Color> lerpC(const std::optional<Color>& a, const std::optional<Color>& b, double t) {
    if (!a && !b) return std::nullopt;
    if (t >= 1.0) return b;
    // A missing side takes the other side's colour channels with zero alpha, so a fill fades in or
    // out rather than blending with black. At t >= 1 the result is exactly the target, including
    // no colour.
    Color ca = a.value_or(b.value_or(0) & 0x00FFFFFF);
    Color cb = b.value_or(ca & 0x00FFFFFF);
    return mix(ca, cb, t);
}
} // namespace

BoxStyle AnimatedBox::lerp(const BoxStyle& a, const BoxStyle& b, double t, bool geometry, bool colors) {
    // The result starts as the target, so every field that is not interpolated, such as the
    // shadow, switches at once.
    BoxStyle r = b;
    if (geometry) {
        r.borderWidth = lerpD(a.borderWidth, b.borderWidth, t);
        r.radius = lerpD(a.radius, b.radius, t);
        r.padX = lerpD(a.padX, b.padX, t);
        r.padY = lerpD(a.padY, b.padY, t);
        r.margin = lerpD(a.margin, b.margin, t);
        r.width = lerpO(a.width, b.width, t);
        r.height = lerpO(a.height, b.height, t);
    }
    if (colors) {
        r.fill = lerpC(a.fill, b.fill, t);
        r.border = lerpC(a.border, b.border, t);
    }
    return r;
}

void AnimatedBox::setStyle(const BoxStyle& style, bool animate) {
    // Starting from now_ lets an interrupted change carry on from what is currently shown.
    from_ = now_;
    to_ = style;
    // Radius and colour changes are not counted as size changes, so for those the frames only
    // redraw and do not re-measure.
    bool sizeChange = style.width != now_.width || style.height != now_.height || style.padX != now_.padX ||
                      style.padY != now_.padY || style.margin != now_.margin || style.borderWidth != now_.borderWidth;
    if (!animate) {
        anim_.stop();
        colorAnim_.stop();
        now_ = to_;
        queue_resize();
        return;
    }
    // When colorDuration_ is set, geometry frames keep now_'s colours, and the colour animation
    // alone moves them at its own speed. Otherwise a single animation moves both.
    auto geomFrame = [this, sizeChange](double t) {
        BoxStyle g = lerp(from_, to_, t, true, !colorDuration_);
        if (colorDuration_) {
            g.fill = now_.fill;
            g.border = now_.border;
        }
        now_ = g;
        if (sizeChange) queue_resize();
        else queue_draw();
    };
    anim_.start(duration_, geomFrame);
    if (colorDuration_) {
        // The colour start is copied, so this run's colour fade keeps its start even if from_
        // changes later.
        BoxStyle startColors = from_;
        colorAnim_.start(*colorDuration_, [this, startColors](double t) {
            BoxStyle c = lerp(startColors, to_, t, false, true);
            now_.fill = c.fill;
            now_.border = c.border;
            queue_draw();
        });
    }
}

Gtk::SizeRequestMode AnimatedBox::get_request_mode_vfunc() const {
    return child_ ? child_->get_request_mode() : Gtk::SizeRequestMode::CONSTANT_SIZE;
}

void AnimatedBox::measure_vfunc(Gtk::Orientation o, int forSize, int& min, int& nat, int& minB, int& natB) const {
    minB = natB = -1;
    bool horiz = o == Gtk::Orientation::HORIZONTAL;
    double pad = horiz ? now_.padX : now_.padY;
    double otherPad = horiz ? now_.padY : now_.padX;
    std::optional<double> fixed = horiz ? now_.width : now_.height;
    double m2 = 2 * now_.margin;
    if (fixed) {
        // A fixed size covers the padding and the content, and only the margin is added: width 120
        // with margin 4 measures 128.
        min = nat = int(std::ceil(*fixed + m2));
        return;
    }
    int cmin = 0, cnat = 0, a = -1, b = -1;
    if (child_ && child_->get_visible()) {
        // Widths are asked without a height: a wrapping text keeps its
        // natural width instead of squeezing into the row's height.
        int fs = (forSize < 0 || horiz) ? -1 : std::max(0, int(forSize - m2 - 2 * otherPad));
        child_->measure(o, fs, cmin, cnat, a, b);
    }
    // Without a fixed size, the result is the child's size plus padding and margin on both sides.
    min = int(std::ceil(cmin + 2 * pad + m2));
    nat = int(std::ceil(cnat + 2 * pad + m2));
}

void AnimatedBox::size_allocate_vfunc(int w, int h, int baseline) {
    if (!child_ || !child_->get_visible()) return;
    // The child sits inside the margin and padding, for example at 4 + 8 = 12 from the left.
    double x = now_.margin + now_.padX, y = now_.margin + now_.padY;
    int cw = std::max(0, int(std::floor(w - 2 * x)));
    int ch = std::max(0, int(std::floor(h - 2 * y)));
    // The child never gets less than its minimum.
    int mn, nt, a, b;
    child_->measure(Gtk::Orientation::HORIZONTAL, -1, mn, nt, a, b);
    // If the child's minimum is larger than the space inside the padding, the child is given its
    // minimum anyway. The height is then asked for that final width.
    cw = std::max(cw, mn);
    child_->measure(Gtk::Orientation::VERTICAL, cw, mn, nt, a, b);
    ch = std::max(ch, mn);
    child_->size_allocate(Gtk::Allocation(int(std::round(x)), int(std::round(y)), cw, ch), baseline);
}

void AnimatedBox::snapshot_vfunc(const Glib::RefPtr<Gtk::Snapshot>& snap) {
    GtkSnapshot* s = snap->gobj();
    double m = now_.margin;
    double w = get_width() - 2 * m, h = get_height() - 2 * m;
    GskRoundedRect outline = roundedRect(m, m, w, h, now_.radius);
    if (now_.shadow) {
        GdkRGBA sc = toGdk(*now_.shadow);
        // The shadow is drawn first, so the fill and the child lie on top of it.
        gtk_snapshot_append_outset_shadow(s, &outline, &sc, 0, float(now_.shadowDy), 0, float(now_.shadowBlur));
    }
    // A fill whose alpha byte is 0 is skipped, and so is no fill at all.
    if (now_.fill && (*now_.fill >> 24) != 0) {
        GdkRGBA c = toGdk(*now_.fill);
        gtk_snapshot_push_rounded_clip(s, &outline);
        gtk_snapshot_append_color(s, &c, &outline.bounds);
        gtk_snapshot_pop(s);
    }
    if (child_) {
        // clip_ keeps the child inside the rounded outline. Without it, the child may draw over
        // the corners.
        if (clip_) gtk_snapshot_push_rounded_clip(s, &outline);
        snapshot_child(*child_, snap);
        if (clip_) gtk_snapshot_pop(s);
    }
    // The border is drawn last, over the child, with the same width and colour on all four sides.
    if (now_.border && now_.borderWidth > 0 && (*now_.border >> 24) != 0) {
        GdkRGBA c = toGdk(*now_.border);
        float bw = float(now_.borderWidth);
        float widths[4] = {bw, bw, bw, bw};
        GdkRGBA colors[4] = {c, c, c, c};
        gtk_snapshot_append_border(s, &outline, widths, colors);
    }
}

} // namespace torvia::ui
