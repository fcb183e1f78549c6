// SPDX-License-Identifier: GPL-3.0-or-later
#include "stores/extensions/StorePieces.hpp"

#include "ui/AnimatedBox.hpp"
#include "ui/Palette.hpp"
#include "ui/WidsManager.hpp"

#include <gtkmm/window.h>

#include <algorithm>

namespace torvia {

Gtk::Widget* StorePieces::badge(const std::string& text, double size, double pad, double fgAlpha) {
    ui::BoxStyle s;
    // When the palette has no fg, the fill is left at BoxStyle's default.
    if (auto fg = ui::paletteColor("fg")) s.fill = ui::withOpacity(*fg, fgAlpha);
    s.radius = 7;
    s.padX = s.padY = pad;
    auto* box = Gtk::make_managed<ui::AnimatedBox>(s, 0u);
    auto* label = WidsManager::getText(text, {.size = size});
    box->setChild(label);
    box->set_name("versionBadge");
    box->set_valign(Gtk::Align::CENTER);
    box->set_halign(Gtk::Align::START);
    return box;
}

// Before layout the width is 0, hence 860. A 1200 px page gives 900 and a 700 px page gives 700.
double StorePieces::contentWidth(const Gtk::Widget& page) {
    const int w = page.get_width();
    if (w <= 0) return 860;
    return std::min(900.0, static_cast<double>(w));
}

// The child is clipped to the given corner radius and grows vertically.
Gtk::Widget* StorePieces::rounded(Gtk::Widget* child, double radius) {
    ui::BoxStyle s;
    s.radius = radius;
    auto* box = Gtk::make_managed<ui::AnimatedBox>(s, 0u);
    box->setClipChild(true);
    box->setChild(child);
    box->set_vexpand(true);
    return box;
}

} // namespace torvia
