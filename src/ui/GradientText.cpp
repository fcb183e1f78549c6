// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/GradientText.hpp"

#include "core/Color.hpp"
#include "ui/Accessible.hpp"

#include <gtkmm/snapshot.h>
#include <pango/pangocairo.h>

#include <algorithm>

namespace torvia {

GradientText::GradientText(const std::string& text, const TextOptions& style,
                           std::vector<std::pair<double, Color>> stops, double radius)
    : Glib::ObjectBase("TorviaGradientText"), stops_(std::move(stops)), radius_(radius) {
    ui::setAccessibleLabel(*this, text);
    // The layout is built once; its font comes from the resolved text style: family only when
    // named, absolute size in Pango units (size times PANGO_SCALE), and weight.
    layout_ = create_pango_layout(text);
    WidsManager::TextStyle st = WidsManager::textStyle(style);
    PangoFontDescription* fd = pango_font_description_new();
    if (!st.family.empty()) pango_font_description_set_family(fd, st.family.c_str());
    pango_font_description_set_absolute_size(fd, st.size * PANGO_SCALE);
    pango_font_description_set_weight(fd, PangoWeight(st.weight));
    pango_layout_set_font_description(layout_->gobj(), fd);
    // The layout keeps its own copy of the description, so this one is freed here.
    pango_font_description_free(fd);
    if (st.letterSpacing) {
        PangoAttrList* attrs = pango_attr_list_new();
        pango_attr_list_insert(attrs, pango_attr_letter_spacing_new(int(*st.letterSpacing * PANGO_SCALE)));
        pango_layout_set_attributes(layout_->gobj(), attrs);
        // The layout holds its own reference to the list, so this one is dropped.
        pango_attr_list_unref(attrs);
    }
}

cairo_pattern_t* GradientText::makePattern(double w, double h) const {
    // Centred on the top-left corner, the gradient reaches radius_ times the shorter side: radius
    // 1.5 on a 200x40 widget ends 60 px out.
    cairo_pattern_t* pat = cairo_pattern_create_radial(0, 0, 0, 0, 0, radius_ * std::min(w, h));
    for (const auto& [at, c] : stops_) addStop(pat, at, c);
    return pat;
}

void GradientText::addStop(cairo_pattern_t* pattern, double at, Color c) {
    // Color is packed as ARGB, alpha in the top byte: 0x80FF0000 gives red 1.0 at alpha about 0.5.
    cairo_pattern_add_color_stop_rgba(pattern, at, ((c >> 16) & 0xFF) / 255.0, ((c >> 8) & 0xFF) / 255.0,
                                      (c & 0xFF) / 255.0, ((c >> 24) & 0xFF) / 255.0);
}

void GradientText::measure_vfunc(Gtk::Orientation o, int, int& min, int& nat, int& minB, int& natB) const {
    minB = natB = -1;
    int w = 0, h = 0;
    pango_layout_get_pixel_size(layout_->gobj(), &w, &h);
    // Both sizes are the layout's pixel extent in that direction, whatever size is offered; -1
    // reports no baseline.
    min = nat = o == Gtk::Orientation::HORIZONTAL ? w : h;
}

void GradientText::snapshot_vfunc(const Glib::RefPtr<Gtk::Snapshot>& snap) {
    // Sizes are held at 1 or more so the drawing area and the gradient radius never collapse to
    // zero.
    const double w = std::max(1, get_width()), h = std::max(1, get_height());
    graphene_rect_t r = GRAPHENE_RECT_INIT(0, 0, float(w), float(h));
    cairo_t* cr = gtk_snapshot_append_cairo(snap->gobj(), &r);
    cairo_pattern_t* pat = makePattern(w, h);
    cairo_set_source(cr, pat);
    pango_cairo_show_layout(cr, layout_->gobj());
    // cairo_set_source keeps its own reference, so the pattern can be released once the text is
    // drawn.
    cairo_pattern_destroy(pat);
    cairo_destroy(cr);
}

} // namespace torvia
