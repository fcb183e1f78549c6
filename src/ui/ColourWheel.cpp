// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/ColourWheel.hpp"

#include "ui/Accessible.hpp"
#include "ui/Palette.hpp"

#include <gtkmm/eventcontrollerkey.h>
#include <gtkmm/gesturedrag.h>
#include <gtkmm/snapshot.h>

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace torvia {

using namespace ui;

// Converts to HSV with hue in degrees and saturation and value in 0..1; the alpha byte is ignored.
// For 0xFF8000: r=1, g=0.5, b=0, d=1, h=0.5, so hue is 30, saturation 1 and value 1. A grey has
// d=0, so its hue keeps HSVColor's default.
HSVColor HSVColor::fromColor(Color c) {
    const double r = ((c >> 16) & 0xFF) / 255.0, g = ((c >> 8) & 0xFF) / 255.0, b = (c & 0xFF) / 255.0;
    const double mx = std::max({r, g, b}), mn = std::min({r, g, b}), d = mx - mn;
    HSVColor out;
    out.value = mx;
    out.saturation = mx == 0 ? 0 : d / mx;
    if (d > 0) {
        // The largest channel picks the sector: red gives 0 to 1, green 2 to 3, blue 4 to 5, each
        // offset by the other two channels.
        double h = mx == r ? std::fmod((g - b) / d, 6.0) : mx == g ? (b - r) / d + 2.0 : (r - g) / d + 4.0;
        // fmod keeps the sign, so a red-max colour with g<b gives a negative h. Magenta, for
        // example, gives -1, which becomes 5, i.e. 300 degrees.
        if (h < 0) h += 6.0;
        out.hue = 60.0 * h;
    }
    return out;
}

Color HSVColor::toColor(unsigned alpha) const {
    // The double fmod maps any hue, negative or 360 and above, into 0..360 before splitting it
    // into six sectors. For -30: fmod gives -30, adding 360 gives 330, and 330/60 is 5.5, which is
    // sector 5.
    const double h = std::fmod(std::fmod(hue, 360.0) + 360.0, 360.0) / 60.0;
    const double s = std::clamp(saturation, 0.0, 1.0), v = std::clamp(value, 0.0, 1.0);
    // c is the chroma, x the middle channel within the sector, and m the amount added to all three
    // channels to reach value v.
    const double c = v * s, x = c * (1 - std::fabs(std::fmod(h, 2.0) - 1)), m = v - c;
    double r = 0, g = 0, b = 0;
    switch (int(h)) {
    case 0:
        r = c;
        g = x;
        break;
    case 1:
        r = x;
        g = c;
        break;
    case 2:
        g = c;
        b = x;
        break;
    case 3:
        g = x;
        b = c;
        break;
    case 4:
        r = x;
        b = c;
        break;
    // Covers sector 5 (magenta to red). h is below 6 after the wrap above.
    default:
        r = c;
        b = x;
        break;
    }
    auto byte = [](double u) { return Color(std::lround(std::clamp(u, 0.0, 1.0) * 255.0)); };
    // Only the low byte of alpha is used, shifted into the top byte.
    return (Color(alpha & 0xFF) << 24) | (byte(r + m) << 16) | (byte(g + m) << 8) | byte(b + m);
}

namespace {

// Class-init hook for both wheel parts, so each is exposed to assistive technology as a slider.
void roleSlider(void* klass, void*) {
    gtk_widget_class_set_accessible_role(GTK_WIDGET_CLASS(klass), GTK_ACCESSIBLE_ROLE_SLIDER);
}

graphene_rect_t rect(double x, double y, double w, double h) {
    graphene_rect_t r;
    graphene_rect_init(&r, float(x), float(y), float(w), float(h));
    return r;
}

// Pushes a circular clip. A rounded rect whose radius is half its side is a circle. Each push must
// be matched by gtk_snapshot_pop.
void pushCircle(GtkSnapshot* s, double cx, double cy, double r) {
    GskRoundedRect rr;
    graphene_rect_t b = rect(cx - r, cy - r, 2 * r, 2 * r);
    gsk_rounded_rect_init_from_rect(&rr, &b, float(r));
    gtk_snapshot_push_rounded_clip(s, &rr);
}

// A ring marker: a white circle with a dark outline.
void marker(GtkSnapshot* s, double cx, double cy, double r) {
    GskRoundedRect rr;
    graphene_rect_t b = rect(cx - r, cy - r, 2 * r, 2 * r);
    gsk_rounded_rect_init_from_rect(&rr, &b, float(r));
    const float outer[4] = {1.5f, 1.5f, 1.5f, 1.5f};
    GdkRGBA dark = toGdk(0xCC000000u);
    GdkRGBA dk[4] = {dark, dark, dark, dark};
    // The dark 1.5-pixel outline is drawn first. The white 2.5-pixel ring is then inset by 1.5, so
    // the two do not overlap and the marker is 4 pixels wide inside radius r.
    gtk_snapshot_append_border(s, &rr, outer, dk);
    graphene_rect_t inner = rect(cx - r + 1.5, cy - r + 1.5, 2 * r - 3, 2 * r - 3);
    gsk_rounded_rect_init_from_rect(&rr, &inner, float(r - 1.5));
    const float w[4] = {2.5f, 2.5f, 2.5f, 2.5f};
    GdkRGBA white = toGdk(0xFFFFFFFFu);
    GdkRGBA wh[4] = {white, white, white, white};
    gtk_snapshot_append_border(s, &rr, w, wh);
}

// The keyboard focus: a 2-pixel frame in the palette's "fg".
void focusFrame(GtkSnapshot* s, const graphene_rect_t& b, double radius) {
    GskRoundedRect rr;
    gsk_rounded_rect_init_from_rect(&rr, &b, float(radius));
    const float fw[4] = {2, 2, 2, 2};
    // Falls back to opaque white when the palette has no "fg".
    const GdkRGBA fg = toGdk(paletteColor("fg").value_or(0xFFFFFFFFu));
    const GdkRGBA fc[4] = {fg, fg, fg, fg};
    gtk_snapshot_append_border(s, &rr, fw, fc);
}

void setAccessibleValue(Gtk::Widget& w, double now, double max, const std::string& text) {
    // The minimum is always 0. The same text serves as both the value text and the description.
    GtkAccessibleProperty props[] = {GTK_ACCESSIBLE_PROPERTY_VALUE_MIN, GTK_ACCESSIBLE_PROPERTY_VALUE_MAX,
                                     GTK_ACCESSIBLE_PROPERTY_VALUE_NOW, GTK_ACCESSIBLE_PROPERTY_VALUE_TEXT,
                                     GTK_ACCESSIBLE_PROPERTY_DESCRIPTION};
    GValue v[5] = {G_VALUE_INIT, G_VALUE_INIT, G_VALUE_INIT, G_VALUE_INIT, G_VALUE_INIT};
    g_value_init(&v[0], G_TYPE_DOUBLE);
    g_value_set_double(&v[0], 0);
    g_value_init(&v[1], G_TYPE_DOUBLE);
    g_value_set_double(&v[1], max);
    g_value_init(&v[2], G_TYPE_DOUBLE);
    g_value_set_double(&v[2], now);
    g_value_init(&v[3], G_TYPE_STRING);
    g_value_set_string(&v[3], text.c_str());
    g_value_init(&v[4], G_TYPE_STRING);
    g_value_set_string(&v[4], text.c_str());
    gtk_accessible_update_property_value(GTK_ACCESSIBLE(w.gobj()), 5, props, v);
    // Releases the string copies held by the GValues.
    for (auto& x : v) g_value_unset(&x);
}

// Arrows change the part's value; Shift makes the steps ten times larger.
void addKeys(Gtk::Widget& w, std::function<bool(guint key, bool big)> step, std::function<void()> ended) {
    auto keys = Gtk::EventControllerKey::create();
    keys->signal_key_pressed().connect(
        [step](guint key, guint, Gdk::ModifierType mods) {
            return step(key, (mods & Gdk::ModifierType::SHIFT_MASK) == Gdk::ModifierType::SHIFT_MASK);
        },
        false);
    keys->signal_key_released().connect([ended](guint key, guint, Gdk::ModifierType) {
        // Only arrow releases end a change, so letting go of Shift or another key does not emit
        // changed.
        if (key == GDK_KEY_Left || key == GDK_KEY_Right || key == GDK_KEY_Up || key == GDK_KEY_Down) ended();
    });
    w.add_controller(keys);
}

// A part of the wheel: focusable, named and labelled for the accessibility
// tree, and moved by the arrow keys: `step` changes a copy of the colour for
// a key (false: not its key), `moved` tells the wheel (true once the keys
// are released).
void keyedPart(Gtk::Widget& part, const char* name, const char* label, HSVColor& hsv,
               std::function<void(bool ended)> moved, std::function<bool(HSVColor&, guint key, bool big)> step) {
    part.set_focusable(true);
    part.set_name(name);
    setAccessibleLabel(part, label);
    addKeys(
        part,
        [&hsv, moved, step](guint key, bool big) {
            // The step works on a copy, so a key it rejects leaves the wheel's hsv untouched. hsv
            // is a reference to the wheel's own field.
            HSVColor c = hsv;
            if (!step(c, key, big)) return false;
            hsv = c;
            // Each press reports a change in progress (changing); the arrow release reports the
            // end (changed).
            moved(false);
            return true;
        },
        [moved] { moved(true); });
}

} // namespace

// The hue ring: the whole wheel's area; its hole is left to the square.
class HueRing : public Glib::ExtraClassInit, public Gtk::Widget {
public:
    explicit HueRing(ColourWheel& wheel)
        : Glib::ObjectBase("TorviaHueRing"), Glib::ExtraClassInit(&roleSlider), wheel_(wheel) {
        keyedPart(
            *this, "hue-ring", "Hue", wheel_.hsv_, [this](bool ended) { wheel_.moved(ended); },
            [](HSVColor& c, guint key, bool big) {
                const double d = big ? 10 : 1;
                if (key == GDK_KEY_Right || key == GDK_KEY_Up) c.hue += d;
                else if (key == GDK_KEY_Left || key == GDK_KEY_Down) c.hue -= d;
                else return false;
                // Wraps the hue into 0..360: 355+10 gives 5, and 0-1 gives 359. Adding 360 first
                // handles the negatives a single step can produce.
                c.hue = std::fmod(c.hue + 360.0, 360.0);
                return true;
            });
    }

protected:
    void snapshot_vfunc(const Glib::RefPtr<Gtk::Snapshot>& snap) override {
        GtkSnapshot* s = snap->gobj();
        const double w = get_width(), h = get_height();
        const double cx = w / 2, cy = h / 2, ro = wheel_.outerRadius(), ri = wheel_.innerRadius();
        // The ring is allocated the wheel's whole area, so its centre and the wheel's radii line
        // up with the wheel's own pointer maths.
        if (ro <= 0) return;
        // Hue runs clockwise from the top.
        GskColorStop stops[7];
        // Seven stops, 0 to 360 in steps of 60. The last stop wraps back to red, so the gradient
        // closes without a seam.
        for (int k = 0; k < 7; ++k) {
            stops[k].offset = float(k) / 6.0f;
            stops[k].color = toGdk(HSVColor{60.0 * k, 1, 1}.toColor());
        }
        pushCircle(s, cx, cy, ro);
        graphene_rect_t b = rect(cx - ro, cy - ro, 2 * ro, 2 * ro);
        graphene_point_t centre;
        graphene_point_init(&centre, float(cx), float(cy));
        gtk_snapshot_append_conic_gradient(s, &b, &centre, 0.0f, stops, 7);
        gtk_snapshot_pop(s);
        // The hole is filled with the palette's "bg"; the tone square is then allocated on top of
        // it.
        pushCircle(s, cx, cy, ri);
        graphene_rect_t hole = rect(cx - ri, cy - ri, 2 * ri, 2 * ri);
        const GdkRGBA bg = toGdk(paletteColor("bg").value_or(0xFF202020u));
        gtk_snapshot_append_color(s, &bg, &hole);
        gtk_snapshot_pop(s);
        // The marker sits midway across the band. The angle is measured from the top, clockwise:
        // hue 90 puts it right of centre. Its radius leaves a 1-pixel gap to each edge of the
        // band.
        const double a = wheel_.hsv_.hue * M_PI / 180.0, rm = (ro + ri) / 2;
        marker(s, cx + rm * std::sin(a), cy - rm * std::cos(a), (ro - ri) / 2 - 1);
        // Corner radius ro turns the focus frame into a circle around the ring.
        if (has_focus()) focusFrame(s, b, ro);
    }

private:
    ColourWheel& wheel_;
};

// The saturation (left to right) and value (bottom to top) square.
class ToneSquare : public Glib::ExtraClassInit, public Gtk::Widget {
public:
    explicit ToneSquare(ColourWheel& wheel)
        : Glib::ObjectBase("TorviaToneSquare"), Glib::ExtraClassInit(&roleSlider), wheel_(wheel) {
        keyedPart(
            *this, "tone-square", "Saturation and value", wheel_.hsv_, [this](bool ended) { wheel_.moved(ended); },
            [](HSVColor& c, guint key, bool big) {
                // Steps of 0.01 (0.1 with Shift), clamped so repeated presses stop at the edges.
                const double d = big ? 0.1 : 0.01;
                if (key == GDK_KEY_Right) c.saturation += d;
                else if (key == GDK_KEY_Left) c.saturation -= d;
                else if (key == GDK_KEY_Up) c.value += d;
                else if (key == GDK_KEY_Down) c.value -= d;
                else return false;
                c.saturation = std::clamp(c.saturation, 0.0, 1.0);
                c.value = std::clamp(c.value, 0.0, 1.0);
                return true;
            });
    }

protected:
    void snapshot_vfunc(const Glib::RefPtr<Gtk::Snapshot>& snap) override {
        GtkSnapshot* s = snap->gobj();
        const double w = get_width(), h = get_height();
        if (w <= 0 || h <= 0) return;
        graphene_rect_t b = rect(0, 0, w, h);
        // Three layers: the pure hue; white fading to transparent left to right for saturation;
        // and transparent to black top to bottom for value.
        GdkRGBA pure = toGdk(HSVColor{wheel_.hsv_.hue, 1, 1}.toColor());
        gtk_snapshot_append_color(s, &pure, &b);
        graphene_point_t p0, p1;
        GskColorStop white[2] = {{0.0f, toGdk(0xFFFFFFFFu)}, {1.0f, toGdk(0x00FFFFFFu)}};
        graphene_point_init(&p0, 0, 0);
        graphene_point_init(&p1, float(w), 0);
        gtk_snapshot_append_linear_gradient(s, &b, &p0, &p1, white, 2);
        GskColorStop black[2] = {{0.0f, toGdk(0x00000000u)}, {1.0f, toGdk(0xFF000000u)}};
        graphene_point_init(&p1, 0, float(h));
        gtk_snapshot_append_linear_gradient(s, &b, &p0, &p1, black, 2);
        // The inverse of pointerMove: saturation 0.5 and value 0.25 on a 100 side place the marker
        // at (50, 75).
        marker(s, wheel_.hsv_.saturation * w, (1 - wheel_.hsv_.value) * h, 7);
        if (has_focus()) focusFrame(s, b, 0);
    }

private:
    ColourWheel& wheel_;
};

ColourWheel::ColourWheel(Color start) : Glib::ObjectBase("TorviaColourWheel"), hsv_(HSVColor::fromColor(start)) {
    set_name("colour-wheel");
    ring_ = Gtk::make_managed<HueRing>(*this);
    square_ = Gtk::make_managed<ToneSquare>(*this);
    ring_->set_parent(*this);
    square_->set_parent(*this);
    // The parts go before the toolkit finalizes the wheel.
    signal_destroy().connect([this] {
        if (ring_) ring_->unparent();
        if (square_) square_->unparent();
        ring_ = square_ = nullptr;
    });
    // has_focus changes the drawing, so a focus change must trigger a redraw.
    ring_->signal_state_flags_changed().connect([this](Gtk::StateFlags) { ring_->queue_draw(); });
    square_->signal_state_flags_changed().connect([this](Gtk::StateFlags) { square_->queue_draw(); });

    auto drag = Gtk::GestureDrag::create();
    drag->signal_drag_begin().connect([this](double x, double y) { pointerPress(x, y); });
    // Drag updates give offsets from the start, so the start point is added back to get the
    // position.
    drag->signal_drag_update().connect([this, d = drag.get()](double dx, double dy) {
        double x = 0, y = 0;
        if (d->get_start_point(x, y)) pointerMove(x + dx, y + dy);
    });
    drag->signal_drag_end().connect([this](double, double) { pointerRelease(); });
    add_controller(drag);
    updateAccessible();
}

ColourWheel::~ColourWheel() {
    // Covers a wheel deleted without destroy having run first.
    if (ring_) ring_->unparent();
    if (square_) square_->unparent();
}

// For a 260 wide wheel: outer radius 128 and inner 104.96. The square side is floor(104.96·√2 − 6)
// = 142, so the square's corners stay inside the hole.
double ColourWheel::outerRadius() const { return std::min(get_width(), get_height()) / 2.0 - 2.0; }
double ColourWheel::innerRadius() const { return outerRadius() * 0.82; }
double ColourWheel::squareSide() const { return std::floor(innerRadius() * std::sqrt(2.0) - 6.0); }

void ColourWheel::setColour(Color c) {
    hsv_ = HSVColor::fromColor(c);
    // Redraws but emits no signal; ColourPicker::enterCode emits picked itself.
    redraw();
}

void ColourWheel::setHsv(const HSVColor& hsv, bool ended) {
    hsv_ = hsv;
    moved(ended);
}

// Each part keeps its own drawing: both are asked to draw again.
void ColourWheel::redraw() {
    updateAccessible();
    if (ring_) ring_->queue_draw();
    if (square_) square_->queue_draw();
}

void ColourWheel::moved(bool ended) {
    redraw();
    // ended selects changed; otherwise changing.
    if (ended) changed_.emit(colour());
    else changing_.emit(colour());
}

void ColourWheel::updateAccessible() {
    if (!ring_ || !square_) return;
    char text[64];
    // The % 360 catches hues that round up, e.g. 359.6 rounds to 360, which is reported as 0.
    std::snprintf(text, sizeof text, "%d degrees", int(std::lround(hsv_.hue)) % 360);
    setAccessibleValue(*ring_, hsv_.hue, 360, text);
    std::snprintf(text, sizeof text, "saturation %d%%, value %d%%", int(std::lround(hsv_.saturation * 100)),
                  int(std::lround(hsv_.value * 100)));
    // The square's numeric value is the value only; saturation appears just in the text.
    setAccessibleValue(*square_, hsv_.value * 100, 100, text);
}

void ColourWheel::pointerPress(double x, double y) {
    const double cx = get_width() / 2.0, cy = get_height() / 2.0;
    const double r = std::hypot(x - cx, y - cy), side = squareSide();
    // The ring band is tested first, then the square. A press anywhere else sets Drag::None, so
    // the following moves and the release do nothing.
    if (r <= outerRadius() && r >= innerRadius()) {
        drag_ = Drag::Ring;
        ring_->grab_focus();
    } else if (std::fabs(x - cx) <= side / 2 && std::fabs(y - cy) <= side / 2) {
        drag_ = Drag::Square;
        square_->grab_focus();
    } else {
        drag_ = Drag::None;
        return;
    }
    pointerMove(x, y);
}

void ColourWheel::pointerMove(double x, double y) {
    const double cx = get_width() / 2.0, cy = get_height() / 2.0;
    if (drag_ == Drag::Ring) {
        // atan2(dx, -dy) measures clockwise from the top. A point straight right of centre gives
        // 90, and one to the left gives -90, which becomes 270.
        double a = std::atan2(x - cx, cy - y) * 180.0 / M_PI;
        if (a < 0) a += 360.0;
        hsv_.hue = a;
    } else if (drag_ == Drag::Square) {
        const double side = squareSide();
        // Positions are mapped onto the square's area and clamped, so a drag past an edge holds
        // that edge's value.
        hsv_.saturation = std::clamp((x - (cx - side / 2)) / side, 0.0, 1.0);
        hsv_.value = std::clamp(1.0 - (y - (cy - side / 2)) / side, 0.0, 1.0);
    } else {
        return;
    }
    moved(false);
}

void ColourWheel::pointerRelease() {
    // A release after a press outside both parts emits nothing.
    if (drag_ == Drag::None) return;
    drag_ = Drag::None;
    moved(true);
}

Gtk::SizeRequestMode ColourWheel::get_request_mode_vfunc() const { return Gtk::SizeRequestMode::HEIGHT_FOR_WIDTH; }

void ColourWheel::measure_vfunc(Gtk::Orientation o, int forSize, int& min, int& nat, int& minB, int& natB) const {
    minB = natB = -1;
    // As high as it is wide.
    min = 120;
    // Given a width, the natural height equals it (at least 120), which keeps the wheel square.
    // Otherwise it asks for 260.
    nat = o == Gtk::Orientation::VERTICAL && forSize > 0 ? std::max(min, forSize) : 260;
}

void ColourWheel::size_allocate_vfunc(int w, int h, int baseline) {
    if (!ring_ || !square_) return;
    ring_->size_allocate(Gtk::Allocation(0, 0, w, h), baseline);
    const int side = int(squareSide());
    // The square is centred on the wheel and skipped when the wheel is too small for a positive
    // side.
    if (side > 0) square_->size_allocate(Gtk::Allocation((w - side) / 2, (h - side) / 2, side, side), baseline);
}

} // namespace torvia
