// SPDX-License-Identifier: GPL-3.0-or-later
// A holder that fades its child in from transparent over the standard
// duration when it is first shown (not again when it is shown anew).
#pragma once

#include "ui/Animator.hpp"
#include "ui/Bin.hpp"

namespace torvia::ui {

class FadeIn : public Bin {
public:
    // fade false: shown at once (a child that was seen before).
    explicit FadeIn(Gtk::Widget* child, bool fade = true);
    double drawnOpacity() const { return opacity_; }

protected:
    void snapshot_vfunc(const Glib::RefPtr<Gtk::Snapshot>& snap) override;

private:
    double opacity_ = 1;
    bool faded_ = false;
    Animator anim_{*this};
};

} // namespace torvia::ui
