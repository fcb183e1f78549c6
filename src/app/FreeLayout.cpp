// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/FreeLayout.hpp"

#include <gtk/gtk.h>

#include <algorithm>

namespace torvia {

FreeLayout::FreeLayout() : Glib::ObjectBase("TorviaFreeLayout") {
    // A managed container is destroyed before its destructor runs, so children are unparented
    // here; the destructor then finds the list empty.
    signal_destroy().connect([this] { removeAll(); });
}

FreeLayout::~FreeLayout() { removeAll(); }

void FreeLayout::put(Gtk::Widget& child, Placer placer) {
    child.set_parent(*this);
    items_.push_back({&child, std::move(placer)});
    queue_allocate();
}

void FreeLayout::removeAll() {
    // Emptying the list before unparenting makes a second call do nothing.
    auto items = std::move(items_);
    items_.clear();
    for (auto& it : items) it.w->unparent();
}

void FreeLayout::measure_vfunc(Gtk::Orientation, int, int& min, int& nat, int& min_b, int& nat_b) const {
    // Reports no size and no baseline, so the container takes whatever size its parent gives.
    min = 0;
    nat = 0;
    min_b = nat_b = -1;
}

void FreeLayout::size_allocate_vfunc(int width, int height, int) {
    w_ = width;
    h_ = height;
    if (onAllocate) onAllocate(width, height);
    for (auto& it : items_) {
        int mw, nw, mh, nh, b1, b2;
        it.w->measure(Gtk::Orientation::HORIZONTAL, -1, mw, nw, b1, b2);
        it.w->measure(Gtk::Orientation::VERTICAL, std::max(nw, 0), mh, nh, b1, b2);
        Rect r = it.place(width, height, nw, nh);
        // The placer's size is only a floor. If it returns width 100 for a child whose minimum
        // width is 140, the child gets 140, and its height is measured again for that width.
        int w = std::max(r.w, mw);
        int hmin, hnat;
        it.w->measure(Gtk::Orientation::VERTICAL, w, hmin, hnat, b1, b2);
        int h = std::max(r.h, hmin);
        graphene_point_t p = GRAPHENE_POINT_INIT(static_cast<float>(r.x), static_cast<float>(r.y));
        gtk_widget_allocate(it.w->gobj(), w, h, -1, gsk_transform_translate(nullptr, &p));
    }
}

} // namespace torvia
