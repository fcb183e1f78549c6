// SPDX-License-Identifier: GPL-3.0-or-later
// Frame-clock animation helpers and two small containers for the start-up
// pages: Shift (draws its child moved by an offset, without changing the
// layout) and FreeLayout (places each child in a rectangle computed from the
// container's size at every allocation).
#pragma once

#include <gtkmm/widget.h>

#include <functional>
#include <memory>
#include <vector>

namespace torvia {

namespace curves {
double linear(double t);
double easeOut(double t);           // cubic Bezier (0.25, 0.1), (0.25, 1)
double easeOutCubic(double t);      // (0.215, 0.61), (0.355, 1)
double easeOutExpoBezier(double t); // (0.19, 1), (0.22, 1): close to 1 - 2^(-10t)
double emphasizedInOut(double t);   // a strong ease-in-out
// Value of the cubic Bezier curve through (0,0), (x1,y1), (x2,y2), (1,1) at x = t.
double bezier(double x1, double y1, double x2, double y2, double t);
} // namespace curves

// Calls apply(curve(progress)) on every frame of the widget's frame clock,
// starting delayMs after the first frame, for durationMs. Returns the tick
// id (0 when the animation finished at once).
guint animate(Gtk::Widget& w, unsigned delayMs, unsigned durationMs, std::function<double(double)> curve,
              std::function<void(double)> apply);

// Moves a value towards a target over a duration, frame by frame.
class Tween {
public:
    explicit Tween(double value = 0) : value_(value), from_(value), to_(value) {}
    void retarget(Gtk::Widget& owner, double target, unsigned durationMs, std::function<double(double)> curve,
                  std::function<void()> onFrame);
    double value() const { return value_; }
    double target() const { return to_; }
    void stop(Gtk::Widget& owner);
private:
    double value_, from_, to_;
    gint64 start_ = 0;
    unsigned duration_ = 0;
    guint tick_ = 0;
    std::function<double(double)> curve_;
};

class Shift : public Gtk::Widget {
public:
    explicit Shift(Gtk::Widget& child);
    ~Shift() override;
    void setOffset(double dx, double dy);
    double dx() const { return dx_; }
    double dy() const { return dy_; }
protected:
    Gtk::SizeRequestMode get_request_mode_vfunc() const override;
    void measure_vfunc(Gtk::Orientation o, int for_size, int& min, int& nat, int& min_b, int& nat_b) const override;
    void size_allocate_vfunc(int width, int height, int baseline) override;
private:
    Gtk::Widget* child_;
    double dx_ = 0, dy_ = 0;
};

class FreeLayout : public Gtk::Widget {
public:
    struct Rect {
        double x = 0, y = 0;
        int w = 0, h = 0;
    };
    // Computes a child's rectangle from the container's size and the
    // child's natural size.
    using Placer = std::function<Rect(int width, int height, int natW, int natH)>;
    FreeLayout();
    ~FreeLayout() override;
    // The container owns the child (it is unparented when removed).
    void put(Gtk::Widget& child, Placer placer);
    void removeAll();
    // Runs before the children are placed at each allocation.
    std::function<void(int width, int height)> onAllocate;
    int width() const { return w_; }
    int height() const { return h_; }
protected:
    void measure_vfunc(Gtk::Orientation o, int for_size, int& min, int& nat, int& min_b, int& nat_b) const override;
    void size_allocate_vfunc(int width, int height, int baseline) override;
private:
    struct Item {
        Gtk::Widget* w;
        Placer place;
    };
    std::vector<Item> items_;
    int w_ = 0, h_ = 0;
};

} // namespace torvia
