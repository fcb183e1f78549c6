// SPDX-License-Identifier: GPL-3.0-or-later
// A row of controls that turns into a column when it does not fit the box
// it lives in, and a shimmering placeholder that cross-fades to its content
// once its value has arrived.
#pragma once

#include "ui/Animator.hpp"
#include "ui/Bin.hpp"

#include <gtkmm/stack.h>

#include <optional>
#include <vector>

namespace torvia {

class AdaptiveList : public Gtk::Widget {
public:
    // bounds: the enclosing box whose width the row must fit.
    AdaptiveList(std::vector<Gtk::Widget*> children, Gtk::Widget* bounds, double spacing);
    ~AdaptiveList() override;

    bool isRow() const { return isRow_; }
    double listHeight() const { return height_; }
    double tallest() const { return tallest_; }
    bool measured() const { return measured_; }
    const std::vector<double>& lefts() const { return lefts_; }
    const std::vector<double>& tops() const { return tops_; }
    // The owner's redraw: decides again with the stored measurements.
    void redraw();

    static unsigned settleMs; // 10: wait before measuring and before deciding

protected:
    void measure_vfunc(Gtk::Orientation o, int forSize, int& min, int& nat, int& minB, int& natB) const override;
    void size_allocate_vfunc(int w, int h, int baseline) override;

private:
    void measureChildren();
    void decide();
    void moveTo(bool animate);
    std::vector<Gtk::Widget*> children_;
    Gtk::Widget* bounds_;
    double spacing_;
    std::vector<double> widths_, heights_, lefts_, tops_;
    std::vector<double> curX_, curY_, fromX_, fromY_;
    bool isRow_ = true, measured_ = false;
    int waits_ = 0;
    int decidedWidth_ = -1; // the enclosing box's width at the last decision
    double height_ = 0, tallest_ = 0, curHeight_ = 0, fromHeight_ = 0;
    ui::Animator anim_{*this};
    sigc::connection timer_, destroyConn_;
};

// Placeholder of width by height with a shimmer while the value is
// missing; the content once it is there.
class FutureWid : public ui::Bin {
public:
    FutureWid(Gtk::Widget* child, bool hasValue, std::optional<double> width, std::optional<double> height);
    bool hasValue() const { return hasValue_; }
    // Cross-fades to the content (true) or back to the placeholder.
    void setValue(bool hasValue);
    // A placeholder kept across a rebuild: the content it shows once the
    // value is there, and the shimmer drawn again in the palette of now.
    void setContent(Gtk::Widget* child);
    void repaint();
    Gtk::Stack* stack() const { return stack_; }

    static constexpr unsigned fadeMs = 700;
    static constexpr unsigned sweepMs = 3000;

private:
    bool hasValue_;
    std::optional<double> width_, height_;
    Gtk::Stack* stack_ = nullptr;
    ui::Bin *placeholder_ = nullptr, *content_ = nullptr;
};

} // namespace torvia
