// SPDX-License-Identifier: GPL-3.0-or-later
// Pieces the backup and apply-config pages share: a row with its label at
// the left and a control at the right, the progress bar, and the window
// sizes they are laid out for.
#pragma once

#include <string>

namespace Gtk {
class Box;
class ProgressBar;
class Widget;
} // namespace Gtk

namespace torvia::configui {

// A row width wide: the label, then the control at the right end.
Gtk::Box* row(Gtk::Widget* label, Gtk::Widget* control, int width);
Gtk::Box* row(const std::string& label, Gtk::Widget* control, int width);
// A linear progress bar in the palette colour `key` (or white).
Gtk::ProgressBar* progressBar(const std::string& key = {});

// The pages' content width, from the width of the window `page` is in
// (ui::windowWidth): 900 pixels when very wide, the window less 170 pixels
// when wide, else the window's width.
int pageWidth(const Gtk::Widget& page);

} // namespace torvia::configui
