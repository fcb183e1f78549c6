// SPDX-License-Identifier: GPL-3.0-or-later
// Layout pieces of the pages: a vertical gap and flows of tapped tiles.
#pragma once

#include <gtkmm/widget.h>

namespace Gtk {
class FlowBox;
}

namespace torvia::ui {

// An empty box `height` pixels high, between the parts of a column.
Gtk::Widget* gap(int height);

// A flow of controls (tiles, chips, cards) that the user taps, never
// selects, in rows with these gaps between them.
Gtk::FlowBox* tapFlow(int columnGap, int rowGap);
// The same with `columns` tiles of one size in every row.
Gtk::FlowBox* tileRows(int columns, int gap = 8);

} // namespace torvia::ui
