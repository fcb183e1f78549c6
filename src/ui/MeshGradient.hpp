// SPDX-License-Identifier: GPL-3.0-or-later
// An animated mesh-gradient background: the first colour fills the area and
// the other three glow from soft radial spots that drift slowly on their own
// paths. It redraws about 20 times a second from the frame clock, and not
// at all while every colour is the same. Its child is drawn on top.
#pragma once

#include "core/Color.hpp"

#include "ui/Bin.hpp"

#include <array>

namespace torvia {

class MeshGradient : public ui::Bin {
public:
    explicit MeshGradient(std::array<Color, 4> colours, double radius = 10);
    ~MeshGradient() override;

    const std::array<Color, 4>& colours() const { return colours_; }
    void setColours(std::array<Color, 4> colours);
    // Whether the spots are moving (false while all colours are equal).
    bool animating() const { return tick_ != 0; }
    // Seconds of drift shown (tests set it to compare two frames).
    double phase() const { return phase_; }
    void setPhase(double seconds) {
        phase_ = seconds;
        queue_draw();
    }

    // Where spot i (0..2) stands at a time, as fractions of the size.
    static std::pair<double, double> spotCentre(int i, double seconds);

protected:
    void snapshot_vfunc(const Glib::RefPtr<Gtk::Snapshot>& snapshot) override;

private:
    void updateTicking();
    static gboolean onTick(GtkWidget*, GdkFrameClock* clock, gpointer self);
    std::array<Color, 4> colours_;
    double radius_;
    double phase_ = 0;
    gint64 lastUs_ = 0;
    guint tick_ = 0;
};

} // namespace torvia
