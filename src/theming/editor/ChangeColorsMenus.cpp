// SPDX-License-Identifier: GPL-3.0-or-later
#include "theming/editor/ChangeColorsMenus.hpp"

#include "theming/editor/ChangeColors.hpp"
#include "ui/Accessible.hpp"
#include "ui/Buttons.hpp"
#include "ui/DynCss.hpp"
#include "ui/GetTextBox.hpp"
#include "ui/IconButton.hpp"
#include "ui/Palette.hpp"
#include "ui/WidgetTimers.hpp"
#include "ui/WidsManager.hpp"

#include <gtkmm/adjustment.h>
#include <gtkmm/scale.h>

#include <cstdio>
#include <memory>

namespace torvia {

namespace {

using Threshold = ChangeColorsState::Threshold;

// An unset bound reads "not set"; a set one is printed with two decimals, so 0.5 gives "0.50" and
// 360 gives "360.00".
std::string boundText(const std::optional<double>& v) {
    if (!v) return "not set";
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.2f", *v);
    return buf;
}

// A label and a switch at the row's two ends.
Gtk::Widget* switchRow(const std::string& label, bool value, std::function<void()> onTap, const std::string& name) {
    // The label takes all spare width and aligns left, which pushes the switch to the row's far
    // end; the same label also names the switch for accessibility.
    auto* row = Gtk::make_managed<Gtk::Box>(Gtk::Orientation::HORIZONTAL);
    auto* text = WidsManager::getText(label);
    text->set_hexpand(true);
    text->set_halign(Gtk::Align::START);
    row->append(*text);
    auto* sw = Gtk::make_managed<GetToggleButton>(value, std::move(onTap));
    sw->set_name(name);
    ui::setAccessibleLabel(*sw, label);
    row->append(*sw);
    return row;
}

// One threshold: its label and a slider standing at 0 while unset.
Gtk::Widget* thresholdSlider(ChangeColors& page, Threshold which, const std::string& label, double max,
                             const std::optional<double>& value, Color active) {
    auto* column = Gtk::make_managed<Gtk::Box>(Gtk::Orientation::VERTICAL, 2);
    auto* text = WidsManager::getText(label + boundText(value), {.size = 10});
    text->set_halign(Gtk::Align::START);
    column->append(*text);
    // Step and page are a hundredth and a tenth of the range: for hue (max 360) that is 3.6 and
    // 36, for saturation and value (max 1) 0.01 and 0.1.
    auto adj = Gtk::Adjustment::create(value.value_or(0.0), 0.0, max, max / 100, max / 10);
    auto* scale = Gtk::make_managed<Gtk::Scale>(adj, Gtk::Orientation::HORIZONTAL);
    // The labels passed in end with a space, which is cut off here, so "Hue " names the slider
    // "threshold-Hue".
    scale->set_name("threshold-" + label.substr(0, label.size() - 1));
    scale->set_draw_value(false);
    scale->set_hexpand(true);
    scale->add_css_class(ui::DynCss::klass("background-color:" + ui::cssColor(active) + ";", " highlight"));
    ui::setAccessibleLabel(*scale, label.substr(0, label.size() - 1));
    // Every step regroups and redraws the tiles; nothing is written.
    adj->signal_value_changed().connect([&page, which, text, label, adj] {
        page.state.setThreshold(which, adj->get_value());
        text->set_text(label + boundText(adj->get_value()));
        page.refreshMarks();
    });
    column->append(*scale);
    return column;
}

void fillFilter(ChangeColors& page, Gtk::Box& body, GetPopMenuButton* menu) {
    while (auto* c = body.get_first_child()) body.remove(*c);
    body.append(*WidsManager::getText("Filter", {.size = 24}));
    body.append(*WidsManager::getText("Edit group of colours according to set threshold."));
    auto& st = page.state;
    // The panel draws itself again after each of its controls, once the
    // control's own handler has returned.
    auto refill = [&page, &body, menu] {
        // refreshPage follows the panel rebuild so the tiles show the group the toggle just
        // computed.
        ui::idleWhileAlive(page, [&page, &body, menu] {
            fillFilter(page, body, menu);
            page.refreshPage();
        });
    };
    if (st.filter.useFilter) {
        // The hue slider is tinted with the hue at its current bound (hue 0 while unset); the
        // other two use the palette's "altfg" colour, or a fixed grey when the palette lacks it.
        const Color hue = HSLColor{1.0, st.filter.hueThreshold.value_or(0), 0.5, 0.5}.toColor();
        const Color altfg = ui::paletteColor("altfg").value_or(0xFFDCDCDC);
        body.append(*thresholdSlider(page, Threshold::Hue, "Hue ", 360, st.filter.hueThreshold, hue));
        body.append(
            *thresholdSlider(page, Threshold::Saturation, "Saturation ", 1, st.filter.saturationThreshold, altfg));
        body.append(*thresholdSlider(page, Threshold::Value, "Value ", 1, st.filter.valueThreshold, altfg));
        // The sliders, search and Invert exist only while the filter is on; with it off the panel
        // holds just the heading and "Use filter".
        TextBoxOptions o;
        o.hint = "Search hexcode";
        o.height = 60;
        // The menu closes first; the search then replaces the whole group with the tiles whose
        // code matches, discarding threshold results.
        o.onDone = [&page, menu](const std::string& text) {
            if (menu) menu->close();
            ui::idleWhileAlive(page, [&page, text] {
                page.state.searchHexcode(text);
                page.refreshPage();
            });
        };
        auto* search = Gtk::make_managed<GetTextBox>(o);
        search->set_name("searchHexcode");
        body.append(*search);
        body.append(*switchRow(
            "Invert", st.filter.invertFilter,
            [&page, refill] {
                page.state.toggleInvert();
                refill();
            },
            "invertFilter"));
    }
    auto* gap = Gtk::make_managed<Gtk::Box>();
    gap->set_size_request(-1, 13);
    body.append(*gap);
    // Toggling this clears all three bounds in the state, so the redrawn panel shows every
    // threshold as "not set".
    body.append(*switchRow(
        "Use filter", st.filter.useFilter,
        [&page, refill] {
            page.state.toggleUseFilter();
            refill();
        },
        "useFilter"));
}

} // namespace

GetPopMenuButton* ChangeColorsMenus::filterMenu(ChangeColors& page) {
    auto* body = Gtk::make_managed<Gtk::Box>(Gtk::Orientation::VERTICAL, 6);
    body->set_name("filterMenu");
    auto* menu = Gtk::make_managed<GetPopMenuButton>(body, ui::paletteIcon("selection-mode-symbolic", 20));
    menu->set_name("filterMenuButton");
    // Only this first fill happens here; every later fill is triggered by the panel's own
    // switches.
    fillFilter(page, *body, menu);
    return menu;
}

GetPopMenuButton* ChangeColorsMenus::hsvMenu(ChangeColors& page) {
    auto* body = Gtk::make_managed<Gtk::Box>(Gtk::Orientation::VERTICAL, 10);
    body->set_name("hsvMenu");
    // The box handlers are made before the menu exists, so they share this slot, filled once the
    // menu is built; until then they skip closing it.
    auto holder = std::make_shared<GetPopMenuButton*>(nullptr);
    using Factor = ChangeColorsLogic::Factor;
    for (auto [hint, factor] :
         {std::pair{"Hue Factor", Factor::Hue}, std::pair{"Saturation Factor", Factor::Saturation},
          std::pair{"Value Factor", Factor::Value}}) {
        TextBoxOptions o;
        o.hint = hint;
        o.height = 50;
        // A named copy: clang 14 cannot capture a structured binding.
        const Factor which = factor;
        o.onDone = [&page, holder, which](const std::string& text) {
            if (*holder) (*holder)->close();
            // A text outside 0 < f < 2, or not a number, shows the error and changes no colour.
            auto f = ChangeColorsLogic::parseFactor(text);
            if (!f) {
                WidsManager::showMessage(page, ChangeColorsLogic::factorError, "Error");
                return;
            }
            // The write is started, not awaited; enterFactor reports its own result through the
            // state's hooks.
            spawn(page.state.enterFactor(which, *f), "HSV adjustment");
        };
        auto* box = Gtk::make_managed<GetTextBox>(o);
        // Names come from the hints, giving for example "factor-Hue Factor".
        box->set_name(std::string("factor-") + hint);
        body->append(*box);
    }
    auto* menu = Gtk::make_managed<GetPopMenuButton>(body, ui::paletteIcon("applications-graphics-symbolic", 20),
                                                     "HSV Adjustments");
    menu->set_name("hsvMenuButton");
    *holder = menu;
    return menu;
}

} // namespace torvia
