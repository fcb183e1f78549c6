// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/Shift.hpp"

#include <gtk/gtk.h>

namespace torvia {

Shift::Shift(Gtk::Widget& child) : Glib::ObjectBase("TorviaShift"), child_(&child) {
    child.set_parent(*this);
    // A managed container goes away in its dispose, before its destructor.
    signal_destroy().connect([this] {
        if (child_) child_->unparent();
        // Clearing the pointer keeps the destructor and the vfuncs from touching a child that is
        // no longer attached.
        child_ = nullptr;
    });
}

Shift::~Shift() {
    if (child_) child_->unparent();
}

void Shift::setOffset(double dx, double dy) {
    // An unchanged offset is skipped, so an animation that repeats a value queues no reallocation.
    if (dx == dx_ && dy == dy_) return;
    dx_ = dx;
    dy_ = dy;
    queue_allocate();
}

Gtk::SizeRequestMode Shift::get_request_mode_vfunc() const {
    // Following the child's request mode keeps height-for-width children measured correctly.
    return child_ ? child_->get_request_mode() : Gtk::SizeRequestMode::CONSTANT_SIZE;
}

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
    // The child gets the full size it would have anyway and is only translated by the offset, so
    // measuring and siblings are unaffected.
    gtk_widget_allocate(child_->gobj(), width, height, baseline, gsk_transform_translate(nullptr, &p));
}

} // namespace torvia
