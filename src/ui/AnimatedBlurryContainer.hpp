// SPDX-License-Identifier: GPL-3.0-or-later
// The frosted backdrop laid under panels, tooltips, menus and buttons: what
// lies under the control (in its window, or under its pop-up surface), drawn
// a second time inside its bounds through a Gaussian blur (decal edges),
// tinted with the palette's "bg" at 95 % ("luminosity" blend, or the
// additive one when additiveTint), and the child drawn on top untouched. blur 0 shows the child alone.
#pragma once

#include "core/Color.hpp"
#include "ui/Bin.hpp"

#include <optional>

namespace torvia {

class AnimatedBlurryContainer : public ui::Bin {
public:
    explicit AnimatedBlurryContainer(Gtk::Widget* child, std::optional<double> blur = std::nullopt,
                                     bool additiveTint = false);

    double blur() const { return blur_; }
    bool additiveTint() const { return additive_; }
    void setBlur(double b) {
        blur_ = b;
        queue_draw();
    }
    // Clips the whole control to rounded corners (0: no clip).
    void setClipRadius(double r) {
        clipRadius_ = r;
        queue_draw();
    }
    double clipRadius() const { return clipRadius_; }

protected:
    void snapshot_vfunc(const Glib::RefPtr<Gtk::Snapshot>& snapshot) override;

private:
    void appendBackdrop(GtkSnapshot* s, const graphene_rect_t& bounds);
    void appendUnderPopup(GtkSnapshot* s);
    double blur_;
    bool additive_;
    double clipRadius_ = 0;
    Color base_; // the palette's "bg", read when the control is made
    Color tint_; // the same at 95 %
};

} // namespace torvia
