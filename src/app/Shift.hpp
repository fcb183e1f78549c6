// SPDX-License-Identifier: GPL-3.0-or-later
// Draws its child moved by an offset, without changing the layout: the
// rows of the dependency-check page slide in with it.
#pragma once

#include <gtkmm/widget.h>

namespace torvia {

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

} // namespace torvia
