// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/IconButton.hpp"

#include "ui/Accessible.hpp"
#include "ui/DynCss.hpp"
#include "ui/Palette.hpp"

#include <gtkmm/image.h>

namespace torvia::ui {

Gtk::Button* iconButton(const std::string& icon, const std::string& name, int pixelSize) {
    auto* b = Gtk::make_managed<Gtk::Button>();
    auto* img = Gtk::make_managed<Gtk::Image>();
    img->set_from_icon_name(icon);
    img->set_pixel_size(pixelSize);
    if (auto fg = paletteColor("fg")) img->add_css_class(DynCss::klass("color:" + cssColor(*fg) + ";"));
    b->set_child(*img);
    b->set_has_frame(false);
    b->set_tooltip_text(name);
    setAccessibleLabel(*b, name);
    return b;
}

} // namespace torvia::ui
