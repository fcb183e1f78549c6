// SPDX-License-Identifier: GPL-3.0-or-later
#include "maintenance/scriptsui/ScriptsUi.hpp"

#include "maintenance/scriptsui/CustomScripts.hpp"
#include "ui/Accessible.hpp"
#include "ui/AnimatedBox.hpp"
#include "ui/AppFrame.hpp"
#include "ui/Bin.hpp"
#include "ui/Buttons.hpp"
#include "ui/DynCss.hpp"
#include "ui/IconButton.hpp"
#include "ui/Palette.hpp"
#include "ui/WidgetTimers.hpp"
#include "ui/WidsManager.hpp"
#include "ui/WindowSize.hpp"
#include "ui/WindowWidth.hpp"

#include <glibmm/main.h>
#include <gtkmm/window.h>
#include <sigc++/adaptors/track_obj.h>

namespace torvia {

// The state's callback defers the rebuild to an idle moment. This way a change made inside a click
// handler never tears down the widgets that are still handling it.
ScriptsUi::ScriptsUi() : Glib::ObjectBase("TorviaScriptsUi"), state_([this] { redrawSoon(); }) {
    set_name("scripts-page");
    auto* page = Gtk::make_managed<Gtk::Box>(Gtk::Orientation::VERTICAL);
    if (auto bg = ui::paletteColor("bg"))
        page->add_css_class(ui::DynCss::klass("background-color:" + ui::cssColor(*bg) + ";"));
    setChild(page);
    page->append(*WidsManager::gtkAppBar(*this, {.backgroundColor = ui::paletteColor("bg")}));

    ui::BoxStyle s;
    s.padX = 12;
    // The area's width and height are set later by resize. Until then it has only its padding.
    area_ = Gtk::make_managed<ui::AnimatedBox>(s, 100u);
    area_->set_name("scripts-area");
    area_->set_halign(Gtk::Align::CENTER);
    area_->set_valign(Gtk::Align::START);
    content_ = Gtk::make_managed<Gtk::Box>(Gtk::Orientation::VERTICAL);
    // The content spans the box: the add button and each row's switch sit
    // at its right edge.
    content_->set_halign(Gtk::Align::FILL);
    content_->set_hexpand(true);
    content_->set_valign(Gtk::Align::START);
    area_->setChild(content_);
    page->append(*area_);
    // This first rebuild runs with width_ 0 and widthClass_ -1, so the rows' texts request no
    // width until resize sets the size.
    rebuild();
    // The area follows the window's size, also when the window shrinks
    // below the size the area had (the page's own allocation cannot shrink
    // below the area then, so it alone would not tell).
    ui::followWindowSize(*this, [this] { resize(true); });
}

ScriptsUi::~ScriptsUi() = default;

void ScriptsUi::redrawSoon() {
    // After the tap's own handling is over, never inside it.
    ui::idleWhileAlive(*this, [this] { rebuild(); });
}

Task<void> ScriptsUi::open() { co_await AppFrame::pushAndWait(std::make_unique<ScriptsUi>()); }

// Reporting a minimum width and height of 0 lets the window shrink below the area's current size.
// size_allocate_vfunc then lays the child out at its own minimum instead.
void ScriptsUi::measure_vfunc(Gtk::Orientation o, int forSize, int& min, int& nat, int& minB, int& natB) const {
    ui::Bin::measure_vfunc(o, forSize, min, nat, minB, natB);
    min = 0;
}

// The child gets at least its measured minimum. For example, if the page is allocated 300 wide
// while the child needs 500, the child is still laid out 500 wide.
void ScriptsUi::size_allocate_vfunc(int width, int height, int baseline) {
    int minW = 0, minH = 0, nat = 0, minB = -1, natB = -1;
    if (child_ && child_->get_visible()) {
        child_->measure(Gtk::Orientation::HORIZONTAL, -1, minW, nat, minB, natB);
        child_->measure(Gtk::Orientation::VERTICAL, std::max(width, minW), minH, nat, minB, natB);
    }
    ui::Bin::size_allocate_vfunc(std::max(width, minW), std::max(height, minH), baseline);
    auto [w, h] = ui::windowOrOwnSize(*this);
    // Only a size different from the last one handled queues a resize.
    if (w == width_ && h == height_) return;
    // The layout follows the window on the next idle moment, never inside
    // an allocation.
    ui::idleWhileAlive(*this, [this] { resize(true); });
}

// At very wide, the area is fixed at 800 by 600. Below that it takes the window's width and its
// height minus 56, so a 700 by 500 window gives 700 by 444; negative values become 0.
void ScriptsUi::resize(bool animate) {
    auto [w, h] = ui::windowOrOwnSize(*this);
    if (w == width_ && h == height_) return;
    width_ = w;
    height_ = h;
    const bool veryWide = WindowWidth::isVeryWide(w);
    ui::BoxStyle s = area_->targetStyle();
    s.width = veryWide ? 800.0 : double(std::max(0, w));
    s.height = veryWide ? 600.0 : double(std::max(0, h - 56));
    area_->setStyle(s, animate);
    int cls = veryWide ? 1 : 0;
    // Below very wide the rows follow the window's width.
    if (cls != widthClass_ || !veryWide) {
        widthClass_ = cls;
        rebuild();
    }
}

// index must be within the list. The switch and the remove button capture it, which holds because
// every removal rebuilds all rows.
Gtk::Widget* ScriptsUi::row(size_t index) {
    const auto& entry = state_.customScripts()[index];
    const std::string name = CustomScripts::name(entry);
    auto* line = Gtk::make_managed<Gtk::Box>(Gtk::Orientation::HORIZONTAL);
    line->set_name("script-row");

    auto* texts = Gtk::make_managed<Gtk::Box>(Gtk::Orientation::VERTICAL);
    texts->set_size_request(widthClass_ == 1 ? 400 : std::max(0, width_ / 2), -1);
    auto* title = WidsManager::getText(name);
    title->set_wrap(false);
    title->set_ellipsize(Pango::EllipsizeMode::END);
    title->set_halign(Gtk::Align::START);
    texts->append(*title);
    auto* where = WidsManager::getText(CustomScripts::location(entry), {.opacity = 0.6, .size = 10});
    where->set_halign(Gtk::Align::START);
    where->set_wrap(false);
    where->set_ellipsize(Pango::EllipsizeMode::MIDDLE);
    texts->append(*where);
    line->append(*texts);
    auto* gap = Gtk::make_managed<Gtk::Box>();
    gap->set_hexpand(true);
    line->append(*gap);

    // The switch's callback needs the switch itself, which exists only after construction, so a
    // shared slot is filled in afterwards. The shown value is then set from what was stored.
    auto self = std::make_shared<GetToggleButton*>(nullptr);
    auto* toggle = Gtk::make_managed<GetToggleButton>(CustomScripts::runs(entry), [this, index, self] {
        bool on = state_.toggle(index);
        if (*self) (*self)->setValue(on);
    });
    *self = toggle;
    toggle->set_name("script-switch");
    ui::setAccessibleLabel(*toggle, "Run " + name);
    toggle->set_valign(Gtk::Align::CENTER);
    line->append(*toggle);

    auto* close = ui::flatIconButton("window-close-symbolic", "Remove " + name);
    close->set_name("script-remove");
    close->set_margin_start(6);
    close->set_valign(Gtk::Align::CENTER);
    // The removal redraws through the state's callback, on idle.
    close->signal_clicked().connect([this, index] { state_.remove(index); });
    line->append(*close);
    return line;
}

void ScriptsUi::rebuild() {
    while (auto* c = content_->get_first_child()) content_->remove(*c);

    auto* heading = Gtk::make_managed<Gtk::Box>(Gtk::Orientation::HORIZONTAL);
    auto* title = WidsManager::getText("Scripts");
    title->set_wrap(false);
    title->set_hexpand(true);
    title->set_halign(Gtk::Align::START);
    heading->append(*title);
    auto* plus = ui::flatIconButton("list-add-symbolic", "New Script");
    plus->set_name("add-script");
    // The form runs as its own task, and the page rebuilds through the state once it closes.
    plus->signal_clicked().connect([this] { spawn(state_.add(*this), "New Script"); });
    heading->append(*plus);
    content_->append(*heading);

    auto* gap = Gtk::make_managed<Gtk::Box>();
    gap->set_size_request(-1, 10);
    content_->append(*gap);

    const auto& list = state_.customScripts();
    // The hint appears only for an empty list. The card is appended even then, with no rows.
    if (list.empty()) {
        auto* empty = WidsManager::getText(hint, {.opacity = 0.4, .size = 15});
        empty->set_name("scripts-hint");
        empty->set_halign(Gtk::Align::START);
        content_->append(*empty);
    }
    std::vector<Gtk::Widget*> rows;
    for (size_t i = 0; i < list.size(); ++i) rows.push_back(row(i));
    auto* card = WidsManager::gtkColumn(rows);
    card->set_name("scripts-card");
    card->set_halign(Gtk::Align::FILL);
    for (auto* r : rows) r->set_halign(Gtk::Align::FILL);
    content_->append(*card);
}

} // namespace torvia
