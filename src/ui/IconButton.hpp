// SPDX-License-Identifier: GPL-3.0-or-later
// A flat button showing one symbolic icon in the palette's "fg"; its name is
// its tooltip and its accessible label.
#pragma once

#include <gtkmm/button.h>

#include <string>

namespace torvia::ui {

Gtk::Button* iconButton(const std::string& icon, const std::string& name, int pixelSize = 20);

} // namespace torvia::ui
