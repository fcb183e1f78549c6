// SPDX-License-Identifier: GPL-3.0-or-later
#include "maintenance/config/ConfigRows.hpp"

#include "core/ThemeDt.hpp"
#include "ui/DynCss.hpp"
#include "ui/Palette.hpp"
#include "ui/WidsManager.hpp"
#include "ui/WindowSize.hpp"
#include "ui/WindowWidth.hpp"

#include <gtkmm/box.h>
#include <gtkmm/progressbar.h>
#include <gtkmm/window.h>

#include <algorithm>

namespace torvia::configui {

// The row is 40 pixels high and never narrower than zero; the label expands, which pushes the
// control to the right end, and a null control leaves the label alone in the row.
Gtk::Box* row(Gtk::Widget* label, Gtk::Widget* control, int width) {
    auto* r = Gtk::make_managed<Gtk::Box>(Gtk::Orientation::HORIZONTAL, 6);
    r->set_size_request(std::max(0, width), 40);
    label->set_hexpand(true);
    label->set_halign(Gtk::Align::START);
    label->set_valign(Gtk::Align::CENTER);
    r->append(*label);
    if (control) {
        control->set_valign(Gtk::Align::CENTER);
        r->append(*control);
    }
    return r;
}

Gtk::Box* row(const std::string& label, Gtk::Widget* control, int width) {
    // The text wraps and starts at the left edge, so a long label breaks into lines instead of
    // widening the row.
    auto* text = WidsManager::getText(label);
    text->set_wrap(true);
    text->set_xalign(0);
    return row(text, control, width);
}

Gtk::ProgressBar* progressBar(const std::string& key) {
    auto* bar = Gtk::make_managed<Gtk::ProgressBar>();
    std::string colour = "white";
    // An empty key, or one the palette has no colour for, keeps white; the same colour fills the
    // bar and its border, which is at least 4 pixels high.
    if (!key.empty())
        if (auto c = ui::paletteColor(key)) colour = ui::cssColor(*c);
    bar->add_css_class(ui::DynCss::klass(
        "background-color: " + colour + "; border-color: " + colour + "; min-height: 4px;", " progress"));
    bar->set_hexpand(true);
    return bar;
}

int pageWidth(const Gtk::Widget& page) { return WindowWidth::fixedContent(ui::windowWidth(page)); }

} // namespace torvia::configui
