// SPDX-License-Identifier: GPL-3.0-or-later
// A line of text filled with a radial gradient from its top-left corner.
#pragma once

#include "core/Color.hpp"
#include "ui/WidsManager.hpp"

#include <cairo.h>
#include <pangomm/layout.h>

#include <utility>
#include <vector>

namespace torvia {

class GradientText : public Gtk::Widget {
public:
    // stops: (offset 0..1, colour); radius: a share of the shorter side.
    GradientText(const std::string& text, const TextOptions& style, std::vector<std::pair<double, Color>> stops,
                 double radius);

protected:
    // The paint of the glyphs for a size; the caller releases it.
    virtual cairo_pattern_t* makePattern(double w, double h) const;
    static void addStop(cairo_pattern_t* pattern, double at, Color c);
    void measure_vfunc(Gtk::Orientation o, int forSize, int& min, int& nat, int& minB, int& natB) const override;
    void snapshot_vfunc(const Glib::RefPtr<Gtk::Snapshot>& snapshot) override;

private:
    Glib::RefPtr<Pango::Layout> layout_;
    std::vector<std::pair<double, Color>> stops_;
    double radius_;
};

} // namespace torvia
