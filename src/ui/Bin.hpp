// SPDX-License-Identifier: GPL-3.0-or-later
// A widget base that holds a single child, and one that tells when the
// width it is given changes.
#pragma once

#include <gtkmm/widget.h>

#include <functional>

namespace torvia::ui {

// A widget with one child that takes the whole area.
class Bin : public Gtk::Widget {
public:
    Bin();
    ~Bin() override;
    void setChild(Gtk::Widget* child);
    Gtk::Widget* child() const { return child_; }

protected:
    Gtk::SizeRequestMode get_request_mode_vfunc() const override;
    void measure_vfunc(Gtk::Orientation o, int forSize, int& min, int& nat, int& minB, int& natB) const override;
    void size_allocate_vfunc(int w, int h, int baseline) override;
    Gtk::Widget* child_ = nullptr;
    sigc::connection destroyConn_;
};

// A Bin that tells, at the next idle moment, when the width it is given
// changes (the first allocation included): pages whose layout follows the
// window's width rebuild from it. (A Gtk::Box's own size_allocate_vfunc is
// never called: its layout manager allocates it.)
class WidthWatch : public Bin {
public:
    explicit WidthWatch(std::function<void(int width)> changed);
    ~WidthWatch() override;

protected:
    void size_allocate_vfunc(int w, int h, int baseline) override;

private:
    std::function<void(int)> changed_;
    int width_ = -1;
    sigc::connection idle_;
};

} // namespace torvia::ui
