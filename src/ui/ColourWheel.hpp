// SPDX-License-Identifier: GPL-3.0-or-later
// The colour wheel: a hue ring around a saturation/value square, drawn with
// the snapshot API. Both parts take the pointer and the keyboard (arrows,
// Shift for larger steps) and tell assistive technologies their value.
// signalChanging fires while the colour moves, signalChanged once a change
// ends (the pointer released, the key let go).
#pragma once

#include "core/Color.hpp"

#include <glibmm/extraclassinit.h>
#include <gtkmm/widget.h>
#include <sigc++/signal.h>

namespace torvia {

// Hue 0..360, saturation and value 0..1.
struct HSVColor {
    double hue = 0, saturation = 0, value = 0;
    static HSVColor fromColor(Color c);
    Color toColor(unsigned alpha = 0xFF) const;
};

class ColourWheel : public Gtk::Widget {
public:
    explicit ColourWheel(Color start);
    ~ColourWheel() override;

    // The colour shown, opaque.
    Color colour() const { return hsv_.toColor(); }
    const HSVColor& hsv() const { return hsv_; }
    // Shows a colour without signalling.
    void setColour(Color c);
    // Moves to a colour, as the user would: changing, then changed.
    void setHsv(const HSVColor& hsv, bool ended);

    sigc::signal<void(Color)>& signalChanging() { return changing_; }
    sigc::signal<void(Color)>& signalChanged() { return changed_; }

    // The two parts (for tests and the keyboard).
    Gtk::Widget& hueRing() const { return *ring_; }
    Gtk::Widget& toneSquare() const { return *square_; }
    // Where the parts stand, in the wheel's own coordinates.
    double outerRadius() const;
    double innerRadius() const;
    double squareSide() const;

    // Pointer input in the wheel's coordinates: press, move, release.
    void pointerPress(double x, double y);
    void pointerMove(double x, double y);
    void pointerRelease();

protected:
    Gtk::SizeRequestMode get_request_mode_vfunc() const override;
    void measure_vfunc(Gtk::Orientation o, int forSize, int& min, int& nat, int& minB, int& natB) const override;
    void size_allocate_vfunc(int w, int h, int baseline) override;

private:
    friend class HueRing;
    friend class ToneSquare;
    void moved(bool ended);
    void redraw();
    void updateAccessible();
    HSVColor hsv_;
    enum class Drag { None, Ring, Square } drag_ = Drag::None;
    Gtk::Widget* ring_ = nullptr;
    Gtk::Widget* square_ = nullptr;
    sigc::signal<void(Color)> changing_, changed_;
};

} // namespace torvia
