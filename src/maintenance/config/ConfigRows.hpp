// SPDX-License-Identifier: GPL-3.0-or-later
// Pieces the backup and apply-config pages share: a card's title with its
// subtitle, a row with its label at the left and a control at the right,
// and the progress bar.
#pragma once

#include <string>

namespace Gtk { class Box; class ProgressBar; class Widget; }

namespace torvia::configui {

// The bold title and the subtitle in "altfg" of a settings card.
Gtk::Widget* cardTitle(const std::string& title, const std::string& subtitle);
// A row width wide: the label, then the control at the right end.
Gtk::Box* row(Gtk::Widget* label, Gtk::Widget* control, int width);
Gtk::Box* row(const std::string& label, Gtk::Widget* control, int width);
// An empty box h pixels high.
Gtk::Widget* gap(int h);
// A linear progress bar in the palette colour `key` (or white).
Gtk::ProgressBar* progressBar(const std::string& key = {});

} // namespace torvia::configui
