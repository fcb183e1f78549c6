// SPDX-License-Identifier: GPL-3.0-or-later
// Places each child in a rectangle computed from the container's size at
// every allocation: the main window and the dependency-check page.
#pragma once

#include <gtkmm/widget.h>

#include <functional>
#include <vector>

namespace torvia {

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
