// SPDX-License-Identifier: GPL-3.0-or-later
// A box that draws its own fill, border and rounded corners around one child
// and animates changes of colour, border, padding, margin and size over a
// duration with the standard curve, on the frame clock.
#pragma once

#include "core/Color.hpp"
#include "ui/Animator.hpp"

#include <optional>

namespace torvia::ui {

struct BoxStyle {
    std::optional<Color> fill;   // none: no fill
    std::optional<Color> border; // none: no border
    double borderWidth = 0;
    double radius = 0;
    double padX = 0, padY = 0; // padding across and down
    double margin = 0;
    std::optional<double> width, height; // the box's size (margin outside it)
    // An extra shadow below the box (plain tooltip look).
    std::optional<Color> shadow;
    double shadowDy = 0, shadowBlur = 0;
};

class AnimatedBox : public Gtk::Widget {
public:
    explicit AnimatedBox(const BoxStyle& style = {}, std::optional<unsigned> durationMs = {});
    ~AnimatedBox() override;

    void setChild(Gtk::Widget* child);
    Gtk::Widget* child() const { return child_; }

    // Moves to the new style, animated unless animate is false or the
    // duration is zero.
    void setStyle(const BoxStyle& style, bool animate = true);
    const BoxStyle& targetStyle() const { return to_; }
    const BoxStyle& drawnStyle() const { return now_; }
    void setDuration(unsigned ms) { duration_ = ms; }
    // Separate duration for colour changes (the switch track's 600 ms).
    void setColorDuration(std::optional<unsigned> ms) { colorDuration_ = ms; }
    // Clip the child to the rounded corners.
    void setClipChild(bool clip) {
        clip_ = clip;
        queue_draw();
    }
    bool animating() const { return anim_.running() || colorAnim_.running(); }

protected:
    Gtk::SizeRequestMode get_request_mode_vfunc() const override;
    void measure_vfunc(Gtk::Orientation o, int forSize, int& min, int& nat, int& minB, int& natB) const override;
    void size_allocate_vfunc(int w, int h, int baseline) override;
    void snapshot_vfunc(const Glib::RefPtr<Gtk::Snapshot>& snapshot) override;

private:
    static BoxStyle lerp(const BoxStyle& a, const BoxStyle& b, double t, bool geometry, bool colors);
    Gtk::Widget* child_ = nullptr;
    BoxStyle from_, to_, now_;
    unsigned duration_;
    std::optional<unsigned> colorDuration_;
    bool clip_ = false;
    Animator anim_{*this};
    Animator colorAnim_{*this};
    sigc::connection destroyConn_;
};

// The rounded rectangle of a box of w by h with radius r, inset by inset.
GskRoundedRect roundedRect(double x, double y, double w, double h, double r);

} // namespace torvia::ui
