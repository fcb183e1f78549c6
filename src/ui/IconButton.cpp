// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/IconButton.hpp"

#include "ui/Accessible.hpp"
#include "ui/Buttons.hpp"
#include "ui/DynCss.hpp"
#include "ui/Palette.hpp"
#include "ui/WidsManager.hpp"

namespace torvia::ui {

Gtk::Image* paletteIcon(const std::string& icon, int size, const std::string& key) {
    auto* img = Gtk::make_managed<Gtk::Image>();
    img->set_from_icon_name(icon);
    // A size of 0 or below leaves the icon at its own size.
    if (size > 0) img->set_pixel_size(size);
    // The colour goes in as a generated CSS class; a key missing from the palette leaves the
    // theme's colour.
    if (auto c = paletteColor(key)) img->add_css_class(DynCss::klass("color:" + cssColor(*c) + ";"));
    return img;
}

Gtk::Widget* iconButton(const std::string& icon, const std::string& tooltip, const std::string& name,
                        std::function<void()> onTap, IconButtonLook look) {
    ButtonOptions o;
    o.onTap = std::move(onTap);
    o.child = paletteIcon(icon, look.size);
    // Lightening is on exactly when a factor is given, and that factor is passed on.
    o.lighten = look.lighten.has_value();
    o.lightenFactor = look.lighten;
    o.rounded = look.rounded;
    o.border = look.border;
    auto* b = Gtk::make_managed<GetButtons>(o);
    b->set_name(name);
    if (look.bubble) {
        b->set_valign(Gtk::Align::CENTER);
        // With the bubble the caller gets the tooltip holder, not the button; the button is
        // centred vertically in it.
        return WidsManager::getTooltip(b, tooltip);
    }
    b->set_tooltip_text(tooltip);
    setAccessibleLabel(*b, tooltip);
    return b;
}

Gtk::Button* flatIconButton(const std::string& icon, const std::string& name, int pixelSize) {
    auto* b = Gtk::make_managed<Gtk::Button>();
    b->set_child(*paletteIcon(icon, pixelSize));
    // Frameless, so only the icon shows until hovered.
    b->set_has_frame(false);
    b->set_tooltip_text(name);
    setAccessibleLabel(*b, name);
    return b;
}

} // namespace torvia::ui
