// SPDX-License-Identifier: GPL-3.0-or-later
// The framed dialog's entry: its page fades in (400 ms, linear), sharpens
// from a blur of 60 (1 s) and shrinks from 150 % to its size about its
// centre (800 ms), the last two on the ease-out exponential curve. It runs
// once, when the page is first shown; these times do not follow the
// animation setting.
#pragma once

#include "ui/Animator.hpp"
#include "ui/Bin.hpp"

namespace torvia {

class AppearEffect : public ui::Bin {
public:
    explicit AppearEffect(Gtk::Widget* child);

    double opacity() const { return opacity_; }
    double blur() const { return blur_; }
    double scale() const { return scale_; }

    static constexpr unsigned fadeMs = 400, blurMs = 1000, scaleMs = 800;

protected:
    void snapshot_vfunc(const Glib::RefPtr<Gtk::Snapshot>& snapshot) override;

private:
    void play();
    bool played_ = false;
    double opacity_ = 0, blur_ = 60, scale_ = 1.5;
    ui::Animator fade_{*this}, sharpen_{*this}, shrink_{*this};
};

} // namespace torvia
