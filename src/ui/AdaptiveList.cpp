// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/AdaptiveList.hpp"

#include "core/ThemeDt.hpp"
#include "ui/AnimatedBox.hpp"
#include "ui/Bin.hpp"
#include "ui/Palette.hpp"
#include "ui/WidsManager.hpp"

#include <gdkmm/frameclock.h>
#include <glibmm/main.h>
#include <gtkmm/box.h>
#include <gtkmm/scrolledwindow.h>
#include <gtkmm/snapshot.h>

#include <algorithm>
#include <cmath>

namespace torvia {

using namespace ui;

// The same delay is used before measuring, before deciding, between retries while the box has no
// width, and to merge redraws.
unsigned AdaptiveList::settleMs = 10;

AdaptiveList::AdaptiveList(std::vector<Gtk::Widget*> children, Gtk::Widget* bounds, double spacing)
    : Glib::ObjectBase("TorviaAdaptiveList"), children_(std::move(children)), bounds_(bounds), spacing_(spacing) {
    set_name("adaptiveList");
    size_t n = children_.size();
    widths_.assign(n, 0);
    heights_.assign(n, 0);
    tops_.assign(n, 0);
    lefts_.resize(n);
    // Before anything is measured, child i starts at i times the spacing, and curX_ copies these
    // starting positions.
    for (size_t i = 0; i < n; ++i) lefts_[i] = double(i) * spacing_;
    curX_ = lefts_;
    curY_.assign(n, 0);
    for (auto* c : children_) c->set_parent(*this);
    // On destroy, pending work stops and the children are unparented. children_ is then cleared,
    // so the destructor's loop finds nothing left to unparent a second time.
    destroyConn_ = signal_destroy().connect([this] {
        timer_.disconnect();
        anim_.stop();
        for (auto* c : children_) c->unparent();
        children_.clear();
    });
    // With no children, nothing is scheduled, and decide would return at once anyway.
    if (n == 0) return;
    // Two one-shot timeouts run in a chain: measure after settleMs, then decide after another
    // settleMs. timer_ is reassigned inside the first callback, so it always holds the pending
    // step, and redraw or the destructor can cancel that step.
    timer_ = Glib::signal_timeout().connect(
        [this] {
            measureChildren();
            timer_ = Glib::signal_timeout().connect(
                [this] {
                    decide();
                    return false;
                },
                settleMs);
            return false;
        },
        settleMs);
}

AdaptiveList::~AdaptiveList() {
    // The destroy handler is dropped first, and then the pending timeout. This way no callback can
    // reach this object after it is gone.
    destroyConn_.disconnect();
    timer_.disconnect();
    for (auto* c : children_) c->unparent();
}

// Each child is measured at its natural width with no height limit, and then at its natural height
// for that width.
void AdaptiveList::measureChildren() {
    size_t n = children_.size();
    for (size_t i = 0; i < n; ++i) {
        int mn, nat, a, b;
        children_[i]->measure(Gtk::Orientation::HORIZONTAL, -1, mn, nat, a, b);
        widths_[i] = nat;
        children_[i]->measure(Gtk::Orientation::VERTICAL, nat, mn, nat, a, b);
        heights_[i] = nat;
    }
    double left = 0, top = 0;
    tallest_ = 0;
    for (size_t i = 0; i < n; ++i) {
        // For widths 50, 60, 70 and spacing 8, lefts_ becomes 0, 50, 118, and moveTo adds one more
        // spacing for every child after the first. tops_ accumulates height plus spacing: for
        // heights of 20 each, tops_ is 0, 28, 56.
        lefts_[i] = i == 0 ? 0 : left + double(i - 1) * spacing_;
        tops_[i] = top;
        left += widths_[i];
        top += heights_[i] + spacing_;
        tallest_ = std::max(tallest_, heights_[i]);
    }
    measured_ = true;
}

void AdaptiveList::decide() {
    if (children_.empty() || !measured_) return;
    // The enclosing box is not laid out yet: decide once it is.
    if (bounds_ && bounds_->get_width() == 0 && waits_++ < 200) {
        timer_ = Glib::signal_timeout().connect(
            [this] {
                decide();
                return false;
            },
            settleMs);
        return;
    }
    size_t last = children_.size() - 1;
    // Without bounds the width is 0, and the test below always holds, so the list is always a
    // column.
    double boundsWidth = bounds_ ? bounds_->get_width() : 0;
    decidedWidth_ = int(boundsWidth);
    // Example: the last child's stored left of 118 plus its width of 70 gives 188. A box 200 wide
    // keeps a row; a box 180 wide turns it into a column.
    if (lefts_[last] + widths_[last] >= boundsWidth) {
        isRow_ = false;
        // For three heights of 20 and spacing 8, the column's height is 56 + 20 + 8 = 84. That is
        // exactly the bottom of the last child, which moveTo places at top 64.
        height_ = tops_[last] + heights_[last] + spacing_;
    } else {
        isRow_ = true;
        height_ = tallest_;
    }
    moveTo(true);
}

void AdaptiveList::redraw() {
    // Before the children are measured the pending steps decide anyway: a
    // redraw then must not cancel the measuring, or the controls stay
    // stacked where they were made.
    if (!measured_) return;
    // Restarting the settle timer merges several redraws within settleMs into a single decide.
    timer_.disconnect();
    timer_ = Glib::signal_timeout().connect(
        [this] {
            decide();
            return false;
        },
        settleMs);
}

void AdaptiveList::moveTo(bool animate) {
    size_t n = children_.size();
    std::vector<double> toX(n), toY(n);
    for (size_t i = 0; i < n; ++i) {
        if (isRow_) {
            // In a row, child i lands at lefts_[i] plus one spacing, for example 0, 58 and 126. In
            // a column, every child is shifted down by one spacing.
            toX[i] = i == 0 ? 0 : spacing_ + lefts_[i];
            toY[i] = 0;
        } else {
            toX[i] = 0;
            toY[i] = spacing_ + tops_[i];
        }
    }
    // The animation starts from the current positions, so a layout change that arrives
    // mid-animation continues from where the children are. It does not jump back.
    fromX_ = curX_;
    fromY_ = curY_;
    fromHeight_ = curHeight_;
    double toH = height_;
    // The targets are captured by value. queue_resize on every frame makes measure_vfunc and
    // size_allocate_vfunc pick up the new curX_, curY_ and curHeight_.
    auto frame = [this, toX, toY, toH](double t) {
        for (size_t i = 0; i < toX.size(); ++i) {
            curX_[i] = fromX_[i] + (toX[i] - fromX_[i]) * t;
            curY_[i] = fromY_[i] + (toY[i] - fromY_[i]) * t;
        }
        curHeight_ = fromHeight_ + (toH - fromHeight_) * t;
        queue_resize();
    };
    // The duration is ThemeDt::d, read at the moment of each move.
    if (animate) anim_.start(ThemeDt::d, frame);
    else frame(1.0);
}

void AdaptiveList::measure_vfunc(Gtk::Orientation o, int, int& min, int& nat, int& minB, int& natB) const {
    minB = natB = -1;
    if (o == Gtk::Orientation::VERTICAL) {
        // The height follows the animated curHeight_ plus 10 and ignores forSize. This means the
        // list grows and shrinks together with the move.
        min = nat = int(std::ceil(curHeight_ + 10));
        return;
    }
    double w = 0;
    for (size_t i = 0; i < children_.size(); ++i) {
        int mn, nt, a, b;
        children_[i]->measure(o, -1, mn, nt, a, b);
        // The width is the rightmost edge of any child at its current x. For example, a child at
        // 126 with natural width 70 gives 196. The minimum of 0 lets the parent give less, and
        // size_allocate_vfunc reacts to that.
        w = std::max(w, curX_[i] + nt);
    }
    min = 0;
    nat = int(std::ceil(w));
}

void AdaptiveList::size_allocate_vfunc(int, int, int) {
    // The enclosing box has another width than the last decision was for:
    // decide again (a row may fit now, or no longer).
    if (measured_ && bounds_ && decidedWidth_ >= 0 && bounds_->get_width() != decidedWidth_ && !timer_.connected())
        timer_ = Glib::signal_timeout().connect(
            [this] {
                decide();
                return false;
            },
            settleMs);
    // Each child gets its natural size at its rounded animated position, whatever size the list
    // itself was given.
    for (size_t i = 0; i < children_.size(); ++i) {
        int mn, nw, nh, a, b;
        children_[i]->measure(Gtk::Orientation::HORIZONTAL, -1, mn, nw, a, b);
        children_[i]->measure(Gtk::Orientation::VERTICAL, nw, mn, nh, a, b);
        children_[i]->size_allocate(Gtk::Allocation(int(std::lround(curX_[i])), int(std::lround(curY_[i])), nw, nh),
                                    -1);
    }
}

// ---- FutureWid ----

namespace {

// The placeholder box with a light band sweeping over it every 3 seconds.
class Shimmer : public Gtk::Widget {
public:
    Shimmer(std::optional<double> width, std::optional<double> height) : Glib::ObjectBase("TorviaShimmer") {
        set_name("shimmer");
        auto* box = WidsManager::getContainer({.width = width, .height = height, .colour = "fg"});
        box_ = box;
        box_->set_parent(*this);
        // The colours are read once, when the shimmer is made. FutureWid::repaint builds a new
        // shimmer to pick up a changed palette.
        alt_ = paletteColor("altbg").value_or(0xFF595757);
        fg_ = paletteColor("fg").value_or(0xFFFFFFFF);
        // The band moves only while the placeholder is shown: a hidden
        // placeholder (its content has arrived) lets the frame clock rest.
        signal_map().connect([this] { startSweep(); });
        signal_unmap().connect([this] {
            stopSweep();
            // A placeholder moved elsewhere looks for its scrolled area again.
            scroller_ = nullptr;
        });
        // Destroy and the destructor both go through stop. stop nulls box_, so a second call only
        // clears a tick that is already gone.
        destroyConn_ = signal_destroy().connect([this] { stop(); });
    }
    ~Shimmer() override {
        destroyConn_.disconnect();
        stop();
    }
    void startSweep() {
        // The guard prevents two tick callbacks at once, and prevents a restart after stop.
        if (tick_ || !box_) return;
        tick_ = add_tick_callback([this](const Glib::RefPtr<Gdk::FrameClock>& clock) {
            gint64 now = clock->get_frame_time();
            // start_ is set on the first frame and never reset. A shimmer that is unmapped and
            // mapped again keeps the phase counted from that first frame.
            if (start_ < 0) start_ = now;
            // The frame time is in microseconds, and the division turns it into milliseconds.
            // Example: 4,500 ms after the start gives 4500 % 3000 = 1500, so the phase is 0.5.
            phase_ = double((now - start_) / 1000 % FutureWid::sweepMs) / FutureWid::sweepMs;
            // A placeholder scrolled out of view is not drawn again: a long
            // list of them would redraw every one on every frame.
            if (inView()) queue_draw();
            return true;
        });
    }
    // Whether any of the placeholder lies inside the scrolled area that
    // holds it (always, outside one).
    bool inView() {
        if (!scroller_) {
            auto* up = get_parent();
            while (up && !dynamic_cast<Gtk::ScrolledWindow*>(up)) up = up->get_parent();
            // The result is cached. The shimmer itself stands for "no scrolled area above it", so
            // the search is not repeated on every frame.
            scroller_ = up ? up : this;
        }
        if (scroller_ == this) return true;
        graphene_rect_t r;
        // If the bounds cannot be computed, the shimmer counts as visible and keeps redrawing.
        if (!gtk_widget_compute_bounds(gobj(), scroller_->gobj(), &r)) return true;
        const float w = float(scroller_->get_width()), h = float(scroller_->get_height());
        return r.origin.y + r.size.height >= 0 && r.origin.y <= h && r.origin.x + r.size.width >= 0 && r.origin.x <= w;
    }
    void stopSweep() {
        // The callback is removed only while the underlying GTK object still exists.
        if (tick_ && gobj()) remove_tick_callback(tick_);
        tick_ = 0;
    }
    void stop() {
        stopSweep();
        if (box_) box_->unparent();
        box_ = nullptr;
    }
    double phase() const { return phase_; }

protected:
    void measure_vfunc(Gtk::Orientation o, int f, int& min, int& nat, int& a, int& b) const override {
        min = nat = 0;
        a = b = -1;
        if (box_) box_->measure(o, f, min, nat, a, b);
    }
    void size_allocate_vfunc(int w, int h, int bl) override {
        if (box_) box_->size_allocate(Gtk::Allocation(0, 0, w, h), bl);
    }
    void snapshot_vfunc(const Glib::RefPtr<Gtk::Snapshot>& snap) override {
        if (!box_) return;
        GtkSnapshot* s = snap->gobj();
        float w = get_width(), h = get_height();
        snapshot_child(*box_, snap);
        // The band: "altbg", "fg", "altbg", tilted by the angle, moving
        // from start to end once per sweep.
        Color alt = alt_, fg = fg_;
        // roundedRect caps the radius of 10 at half the shorter side.
        GskRoundedRect clip = roundedRect(0, 0, w, h, 10);
        gtk_snapshot_push_rounded_clip(s, &clip);
        double ang = 45.0; // radians
        float dx = float(std::cos(ang)), dy = float(std::sin(ang));
        // span is the length of the box measured along the band's direction, and band is a quarter
        // of it. centre runs from -band at phase 0 to span + band at phase 1. With span 160, that
        // is -40 to 200, so the band enters and leaves completely outside the box.
        float span = w * std::fabs(dx) + h * std::fabs(dy), band = span / 4;
        float centre = float(-band + (span + 2 * band) * phase_);
        graphene_point_t p0 = GRAPHENE_POINT_INIT(dx * (centre - band), dy * (centre - band));
        graphene_point_t p1 = GRAPHENE_POINT_INIT(dx * (centre + band), dy * (centre + band));
        GskColorStop stops[5];
        // The transparent ends fade the band's edges. The five stops are spread evenly from p0 to
        // p1, which lie one band width either side of the centre.
        Color cols[5] = {withOpacity(alt, 0.0), alt, fg, alt, withOpacity(alt, 0.0)};
        for (int i = 0; i < 5; ++i) {
            stops[i].offset = i / 4.0f;
            stops[i].color = toGdk(cols[i]);
        }
        graphene_rect_t all = GRAPHENE_RECT_INIT(0, 0, w, h);
        gtk_snapshot_append_linear_gradient(s, &all, &p0, &p1, stops, 5);
        // This pops the rounded clip pushed above, after both the child and the gradient have been
        // drawn inside it.
        gtk_snapshot_pop(s);
    }

private:
    Gtk::Widget* box_ = nullptr;
    Gtk::Widget* scroller_ = nullptr; // this when in none
    guint tick_ = 0;
    gint64 start_ = -1;
    double phase_ = 0;
    Color alt_ = 0, fg_ = 0;
    sigc::connection destroyConn_;
};

} // namespace

FutureWid::FutureWid(Gtk::Widget* child, bool hasValue, std::optional<double> width, std::optional<double> height)
    : Glib::ObjectBase("TorviaFutureWid"), hasValue_(hasValue), width_(width), height_(height) {
    set_name("futureWid");
    stack_ = Gtk::make_managed<Gtk::Stack>();
    // The pages cross-fade over fadeMs. With size interpolation and non-homogeneous sizes, the
    // height moves smoothly from the placeholder's size to the content's.
    stack_->set_transition_type(Gtk::StackTransitionType::CROSSFADE);
    stack_->set_transition_duration(fadeMs);
    stack_->set_interpolate_size(true);
    stack_->set_hhomogeneous(false);
    stack_->set_vhomogeneous(false);
    // Each side in a holder of ours, so a kept placeholder can take new
    // content or a new palette without the stack changing its pages.
    placeholder_ = Gtk::make_managed<Bin>();
    placeholder_->setChild(Gtk::make_managed<Shimmer>(width_, height_));
    stack_->add(*placeholder_, "placeholder");
    content_ = Gtk::make_managed<Bin>();
    // A null child becomes an empty box, so the content page always has a child.
    content_->setChild(child ? child : Gtk::make_managed<Gtk::Box>());
    stack_->add(*content_, "content");
    stack_->set_visible_child(hasValue_ ? "content" : "placeholder");
    setChild(stack_);
}

// Only the holder's child changes. The stack keeps its two pages and whichever of them is visible.
void FutureWid::setContent(Gtk::Widget* child) { content_->setChild(child ? child : Gtk::make_managed<Gtk::Box>()); }

// The new shimmer reads the palette at the moment it is made.
void FutureWid::repaint() { placeholder_->setChild(Gtk::make_managed<Shimmer>(width_, height_)); }

void FutureWid::setValue(bool hasValue) {
    // An unchanged value returns early, so a repeated call does not restart the cross-fade.
    if (hasValue == hasValue_) return;
    hasValue_ = hasValue;
    stack_->set_visible_child(hasValue_ ? "content" : "placeholder");
}

} // namespace torvia
