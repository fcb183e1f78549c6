// The frosted backdrop laid under panels, tooltips and buttons: a Gaussian
// blur with decal edges, tinted with the palette's "bg" at 95 %, the child
// drawn on top untouched. blur 0 shows the child alone.
//
// The window toolkit has no backdrop filter, so what is blurred is the
// tint layer itself inside the control's bounds (its edges fade into what
// lies behind); additiveTint picks the "plus" blend for the tint, else
// "luminosity".
#pragma once

#include "ui/UiSupport.hpp"

#include <optional>

namespace torvia {

class AnimatedBlurryContainer : public ui::Bin {
public:
    explicit AnimatedBlurryContainer(Gtk::Widget* child, std::optional<double> blur = std::nullopt, bool additiveTint = false);

    double blur() const { return blur_; }
    bool additiveTint() const { return additive_; }
    void setBlur(double b) { blur_ = b; queue_draw(); }
    // Clips the whole control to rounded corners (0: no clip).
    void setClipRadius(double r) { clipRadius_ = r; queue_draw(); }
    double clipRadius() const { return clipRadius_; }

protected:
    void snapshot_vfunc(const Glib::RefPtr<Gtk::Snapshot>& snapshot) override;

private:
    double blur_;
    bool additive_;
    double clipRadius_ = 0;
    Color tint_; // the palette's "bg" at 95 %, read when the control is made
};

} // namespace torvia
