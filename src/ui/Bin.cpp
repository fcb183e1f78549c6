// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/Bin.hpp"

#include <glibmm/main.h>

namespace torvia::ui {

// The named ObjectBase gives the widget its own registered type name.
Bin::Bin() : Glib::ObjectBase("TorviaBin") {
    // Children go before the toolkit finalizes this widget.
    destroyConn_ = signal_destroy().connect([this] { setChild(nullptr); });
}

Bin::~Bin() {
    // The destroy handler is dropped first so it cannot run on a half-destroyed object; then the
    // child is unparented.
    destroyConn_.disconnect();
    setChild(nullptr);
}

void Bin::setChild(Gtk::Widget* child) {
    // Setting the same child again does nothing: no unparent, reparent or resize.
    if (child_ == child) return;
    if (child_) child_->unparent();
    child_ = child;
    if (child_) child_->set_parent(*this);
    // During teardown the C object may already be gone, so the resize is only queued while it
    // exists.
    if (gobj()) queue_resize();
}

Gtk::SizeRequestMode Bin::get_request_mode_vfunc() const {
    return child_ ? child_->get_request_mode() : Gtk::SizeRequestMode::CONSTANT_SIZE;
}

void Bin::measure_vfunc(Gtk::Orientation o, int forSize, int& min, int& nat, int& minB, int& natB) const {
    // No child, or a hidden one, asks for no space and reports no baseline (-1).
    min = nat = 0;
    minB = natB = -1;
    // Widths are asked without a height (see AnimatedBox).
    if (child_ && child_->get_visible())
        child_->measure(o, o == Gtk::Orientation::HORIZONTAL ? -1 : forSize, min, nat, minB, natB);
}

void Bin::size_allocate_vfunc(int w, int h, int baseline) {
    if (child_ && child_->get_visible()) child_->size_allocate(Gtk::Allocation(0, 0, w, h), baseline);
}

WidthWatch::WidthWatch(std::function<void(int)> changed) : changed_(std::move(changed)) {}

WidthWatch::~WidthWatch() { idle_.disconnect(); }

void WidthWatch::size_allocate_vfunc(int w, int h, int baseline) {
    Bin::size_allocate_vfunc(w, h, baseline);
    // width_ starts at -1, so the first allocation always reports; an unchanged width never does.
    if (w == width_) return;
    width_ = w;
    // Not from inside the allocation: the answer may rebuild the child.
    idle_.disconnect();
    idle_ = Glib::signal_idle().connect([this] {
        if (changed_) changed_(width_);
        return false;
    });
}

} // namespace torvia::ui
