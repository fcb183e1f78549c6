// SPDX-License-Identifier: GPL-3.0-or-later
// What assistive technologies are told about a widget.
#pragma once

#include <gtkmm/widget.h>

#include <string>

namespace torvia::ui {

// Sets the accessible label of a widget.
void setAccessibleLabel(Gtk::Widget& w, const std::string& label);
// Hides a widget and everything in it from assistive technologies (or shows
// it again): for controls that are out of sight but still in the tree.
void setAccessibleHidden(Gtk::Widget& w, bool hidden);

} // namespace torvia::ui
