// SPDX-License-Identifier: GPL-3.0-or-later
// Pieces the backup and apply-config pages share: a row with its label at
// the left and a control at the right, and the progress bar.
#pragma once

#include <string>

namespace Gtk { class Box; class ProgressBar; class Widget; }

namespace torvia::configui {

// A row width wide: the label, then the control at the right end.
Gtk::Box* row(Gtk::Widget* label, Gtk::Widget* control, int width);
Gtk::Box* row(const std::string& label, Gtk::Widget* control, int width);
// A linear progress bar in the palette colour `key` (or white).
Gtk::ProgressBar* progressBar(const std::string& key = {});

} // namespace torvia::configui
