// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/Layout.hpp"

#include <gtkmm/box.h>
#include <gtkmm/flowbox.h>

namespace torvia::ui {

Gtk::Widget* gap(int height) {
    auto* g = Gtk::make_managed<Gtk::Box>();
    // Only the height is requested; -1 leaves the width to the layout.
    g->set_size_request(-1, height);
    return g;
}

Gtk::FlowBox* tapFlow(int columnGap, int rowGap) {
    auto* flow = Gtk::make_managed<Gtk::FlowBox>();
    // With selection off, taps reach the children instead of selecting their slots.
    flow->set_selection_mode(Gtk::SelectionMode::NONE);
    flow->set_column_spacing(static_cast<guint>(columnGap));
    flow->set_row_spacing(static_cast<guint>(rowGap));
    return flow;
}

Gtk::FlowBox* tileRows(int columns, int gap) {
    auto* flow = tapFlow(gap, gap);
    // Minimum and maximum both equal columns, so each full row has exactly that many; homogeneous
    // makes every tile the same size, e.g. tileRows(3) gives three equal tiles per row with 8 px
    // gaps.
    flow->set_min_children_per_line(static_cast<guint>(columns));
    flow->set_max_children_per_line(static_cast<guint>(columns));
    flow->set_homogeneous(true);
    return flow;
}

} // namespace torvia::ui
